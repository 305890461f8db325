// The Windows host: whether a program (or zentu.cfg) may be trusted, by
// the security descriptors of the file and every folder from its volume's
// root down to it.
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/win32/file_trust.hpp"
#include "platform/win32/host.hpp"
#include "platform/win32/links.hpp"

namespace zentu {
namespace {

// Asks for READ_CONTROL alone, which is enough to read a security descriptor and needs no right to
// the data. Full sharing lets other programs go on reading, writing or deleting meanwhile.
// FILE_FLAG_BACKUP_SEMANTICS is needed because CreateFileW opens no directory without it. The
// caller closes the handle.
HANDLE open_for_descriptor(const wchar_t* comparable) {
  wchar_t path[wide_path_size];
  if (!system_form(comparable, path, wide_path_size)) return INVALID_HANDLE_VALUE;
  return CreateFileW(path, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A SID as its account's name ("NT AUTHORITY\Authenticated Users") and its
// text, or its text alone.
void principal_text(PSID sid, char* out, std::size_t size) {
  LPWSTR text = nullptr;
  // This text stands if the conversion fails, so the formats below have something to print.
  char sid_text[192] = "an unknown principal";
  if (ConvertSidToStringSidW(sid, &text)) {
    std::snprintf(sid_text, sizeof sid_text, "%ls", text);
    LocalFree(text);
  }
  wchar_t name[128];
  wchar_t domain[128];
  DWORD name_size = sizeof name / sizeof name[0];
  DWORD domain_size = sizeof domain / sizeof domain[0];
  SID_NAME_USE use;
  // A SID that no account answers to, or a name too long for these buffers, makes the lookup fail,
  // and the SID text alone is written. An empty domain is left out so that no name starts with a
  // stray backslash.
  if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use) &&
      name[0] != L'\0') {
    if (domain[0] != L'\0')
      std::snprintf(out, size, "%ls\\%ls (%s)", domain, name, sid_text);
    else
      std::snprintf(out, size, "%ls (%s)", name, sid_text);
    return;
  }
  std::snprintf(out, size, "%s", sid_text);
}

}  // namespace

// Judges one step of the path through its open handle; path serves only the message. An unreadable
// descriptor comes back as the system's error, a distrust as HostError::untrusted with the number
// of the slot that holds its details.
HostError Win32Host::judge_component(HANDLE h, const wchar_t* path, bool file_folder_or_file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  const DWORD got =
      GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) return host_error_from_win32(got);
  const AclVerdict v = judge_descriptor(
      descriptor, self_sid(),
      file_folder_or_file ? AclPosition::file_folder_or_file : AclPosition::above_file_folder);
  HostError why;
  if (v.why != AclDistrust::none) {
    // The slots are used in a ring: if distrust_slots were 4, they would go 0, 1, 2, 3 and then 0
    // again. A slot number is good only until that many further distrusts have been recorded.
    const int slot = next_distrust_;
    next_distrust_ = (next_distrust_ + 1) % distrust_slots;
    TrustFailure& f = distrusts_[slot];
    f = TrustFailure{};
    if (!narrow_path(path, f.component, sizeof f.component))
      std::snprintf(f.component, sizeof f.component, "%ls", path);
    f.why = static_cast<unsigned char>(v.why);
    f.rights = v.rights;
    // The SID is copied because the record outlives the descriptor, which is freed below. Without
    // a SID, or with one that does not fit, who_known is false and the text speaks of another
    // principal.
    f.who_known = v.who != nullptr && CopySid(sizeof f.who, f.who, v.who) != 0;
    why = {HostError::untrusted, slot};
  }
  LocalFree(descriptor);
  return why;
}

// Judges the file first, then its folders from the nearest up to the root, and stops at the first
// failure.
HostError Win32Host::trusted_program(const Place& program) {
  wchar_t given[wide_path_size];
  if (!wide_path(program.path, given, wide_path_size)) return {HostError::too_long, 0};
  HANDLE h =
      CreateFileW(given, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_host_error();
  // The folders where the file lies: its final path, links on the way
  // followed (the link rule judged them); the path as given where the
  // system cannot tell it.
  wchar_t path[wide_path_size];
  if (!final_path_of(h, path, wide_path_size) && !comparable_path(given, path, wide_path_size)) {
    CloseHandle(h);
    return {HostError::too_long, 0};
  }
  HostError why = judge_component(h, path, true);
  CloseHandle(h);
  const std::size_t root = first_component(path);
  bool file_folder = true;
  for (std::size_t end = std::wcslen(path); !why.failed() && end > root;) {
    while (end > root && path[end - 1] != L'\\') --end;
    if (end == 0) break;
    // The folder up to (and, at the root, with) that separator.
    const std::size_t cut = end > root ? end - 1 : end;
    const wchar_t kept = path[cut];
    path[cut] = L'\0';
    HANDLE folder = open_for_descriptor(path);
    if (folder == INVALID_HANDLE_VALUE) {
      why = last_host_error();
    } else {
      why = judge_component(folder, path, file_folder);
      CloseHandle(folder);
    }
    path[cut] = kept;
    file_folder = false;
    end = cut;
  }
  return why;
}

void Win32Host::distrust_text(const TrustFailure& f, char* out, std::size_t size) {
  // The folder or file as icacls takes it.
  char shown[host_path_size];
  std::snprintf(shown, sizeof shown, "%s", f.component);
  for (char* p = shown; *p; ++p)
    if (*p == '/') *p = '\\';
  // C: alone means the current folder of that drive, so a bare drive gets its backslash; the 2 is
  // room for it and the terminator.
  if (std::strlen(shown) == 2 && shown[1] == ':') std::snprintf(shown + 2, 2, "\\");
  char who[512] = "another principal";
  if (f.who_known)
    principal_text(reinterpret_cast<PSID>(const_cast<unsigned char*>(f.who)), who, sizeof who);
  switch (static_cast<AclDistrust>(f.why)) {
    case AclDistrust::foreign_owner:
      std::snprintf(out, size,
                    "%s is owned by %s (make Administrators its owner: icacls %s /setowner "
                    "*S-1-5-32-544)",
                    f.component, who, shown);
      return;
    case AclDistrust::no_owner:
      std::snprintf(out, size, "%s names no owner (icacls %s /setowner *S-1-5-32-544)", f.component,
                    shown);
      return;
    case AclDistrust::no_dacl:
      std::snprintf(out, size,
                    "%s has no access list, so every account may change it (icacls %s /reset)",
                    f.component, shown);
      return;
    case AclDistrust::grants_write: {
      LPWSTR text = nullptr;
      // who may carry an account name too, while icacls takes the bare SID after an asterisk, so
      // the SID is converted again for the command.
      char sid_text[192] = "";
      if (f.who_known && ConvertSidToStringSidW(
                             reinterpret_cast<PSID>(const_cast<unsigned char*>(f.who)), &text)) {
        std::snprintf(sid_text, sizeof sid_text, "%ls", text);
        LocalFree(text);
      }
      std::snprintf(out, size,
                    "%s lets %s write, add to or delete it (rights 0x%lx; remove the entry: icacls "
                    "%s /inheritance:d, then icacls %s /remove:g *%s)",
                    f.component, who, static_cast<unsigned long>(f.rights), shown, shown, sid_text);
      return;
    }
    case AclDistrust::none:
      break;
  }
  // Reached for AclDistrust::none or a value outside the enumeration. The caller gets an empty
  // string, and a buffer of size 0 is not written.
  if (size > 0) out[0] = '\0';
}

}  // namespace zentu
