/*
 * Judges the links on the way to a file and the hard links to it by who owns them, and supplies
 * the path and identity comparisons this needs. Paths are held in one plain form, made by
 * comparable_path, and pass through system_form just before a system call. links_owned_trusted
 * cuts such a path into growing prefixes and hands each link found to reparse_point_owner_trusted,
 * while hard_links_trusted works on SIDs and a descriptor alone. final_path_of accepts the
 * system's answer only after leads_to has opened it again. No state outlives a call: results go to
 * the caller's buffers.
 */
#include "platform/win32/links.hpp"

#include <aclapi.h>

#include <cwchar>

#include "platform/win32/paths.hpp"

namespace zentu {
namespace {

// Only a to z are folded, whatever the locale: other letters must match exactly.
wchar_t fold(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// Every trailing '\' is dropped, so "C:\" counts as 2, just "C:".
std::size_t length_without_final_separator(const wchar_t* p) {
  std::size_t n = std::wcslen(p);
  while (n > 0 && p[n - 1] == L'\\') --n;
  return n;
}

// Both strings must hold at least n characters; the callers compare lengths first.
bool same_prefix(const wchar_t* a, const wchar_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// What GetFileInformationByHandle tells of h, through a handle of its own
// that may read the attributes where h may not (a program opened to be
// executed only).
bool identity_of(HANDLE h, BY_HANDLE_FILE_INFORMATION* out) {
  if (GetFileInformationByHandle(h, out)) return true;
  // Reopening by handle rather than by name stays with the same file even if its name now leads
  // elsewhere.
  HANDLE again =
      ReOpenFile(h, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 FILE_FLAG_BACKUP_SEMANTICS);
  if (again == INVALID_HANDLE_VALUE) return false;
  const bool told = GetFileInformationByHandle(again, out) != 0;
  CloseHandle(again);
  return told;
}

// The owner of the reparse point at path itself (not of where it leads) is
// trusted.
bool reparse_point_owner_trusted(const wchar_t* path, PSID self) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT the link would be followed and its target's owner judged
  // instead; FILE_FLAG_BACKUP_SEMANTICS is what lets a directory, and so a junction, be opened.
  HANDLE h = CreateFileW(path, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                    nullptr, nullptr, &descriptor);
  CloseHandle(h);
  // owner points into descriptor, so it must be judged before LocalFree.
  const bool trusted = got == ERROR_SUCCESS && owner != nullptr && link_owner_trusted(owner, self);
  if (descriptor != nullptr) LocalFree(descriptor);
  return trusted;
}

// NT SERVICE\TrustedInstaller, which owns the system's own files:
// S-1-5-80-956008885-3418522649-1831038044-1850883720-4063881241.
bool is_trusted_installer(PSID sid) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID installer = nullptr;
  if (!AllocateAndInitializeSid(&nt, 6, SECURITY_SERVICE_ID_BASE_RID, 956008885U, 3418522649U,
                                1831038044U, 1850883720U, 4063881241U, 0, 0, &installer))
    return false;
  const bool same = EqualSid(sid, installer) != 0;
  FreeSid(installer);
  return same;
}

// EqualSid is defined only for valid SIDs, hence the checks ahead of each call. A null self or
// default_owner simply matches nothing.
bool is_account(PSID sid, PSID self, PSID default_owner) {
  if (sid == nullptr || !IsValidSid(sid)) return false;
  return (self != nullptr && IsValidSid(self) && EqualSid(sid, self)) ||
         (default_owner != nullptr && IsValidSid(default_owner) && EqualSid(sid, default_owner));
}

// The account itself, or one that may change anything on the system anyway.
bool is_account_or_system(PSID sid, PSID self, PSID default_owner) {
  if (is_account(sid, self, default_owner)) return true;
  if (sid == nullptr || !IsValidSid(sid)) return false;
  return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         IsWellKnownSid(sid, WinLocalSystemSid) || is_trusted_installer(sid);
}

// The rights on a directory by which an account can add an entry to it, or
// give itself that right.
constexpr ACCESS_MASK adds_an_entry =
    FILE_ADD_FILE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

// Where the components below a path's root begin: after "X:\" or after
// "\\server\share\"; 0 when the path has neither.
std::size_t first_component(const wchar_t* path) {
  // The tests run left to right, so a short string is never read past its terminator.
  if (path[0] != L'\0' && path[1] == L':' && path[2] == L'\\') return 3;
  if (path[0] != L'\\' || path[1] != L'\\') return 0;
  const wchar_t* share = std::wcschr(path + 2, L'\\');
  if (share == nullptr) return 0;
  // In "\\server\share\d" the separators after the server and the share are at 8 and 14, so the
  // result is 15. "\\server\share" with nothing after it gives 0.
  const wchar_t* rest = std::wcschr(share + 1, L'\\');
  return rest == nullptr ? 0 : static_cast<std::size_t>(rest + 1 - path);
}

bool system_form(const wchar_t* path, wchar_t* out, std::size_t capacity) {
  const std::size_t n = std::wcslen(path);
  const bool unc = n > 1 && path[0] == L'\\' && path[1] == L'\\';
  const bool extended = n >= plain_path_limit;
  const wchar_t* lead = !extended ? L"" : unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  // The extended UNC lead replaces one of the two leading separators: "\\server\share\d" becomes
  // "\\?\UNC" followed by "\server\share\d". A path of 300 characters extended this way needs 7 +
  // 300 - 1 + 1 = 307.
  const std::size_t skip = extended && unc ? 1 : 0;
  const std::size_t lead_length = std::wcslen(lead);
  if (lead_length + n - skip + 1 > capacity) return false;
  std::wmemcpy(out, lead, lead_length);
  std::wmemcpy(out + lead_length, path + skip, n - skip + 1);
  return true;
}

// Narrower than the test for a directory's owner in hard_links_trusted: TrustedInstaller is not
// accepted here.
bool link_owner_trusted(PSID owner, PSID self) {
  if (owner == nullptr || !IsValidSid(owner)) return false;
  if (self != nullptr && IsValidSid(self) && EqualSid(owner, self)) return true;
  return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
         IsWellKnownSid(owner, WinLocalSystemSid);
}

bool reparse_tag_is_link(DWORD tag) { return tag == 0 || IsReparseTagNameSurrogate(tag); }

bool hard_links_trusted(DWORD link_count, PSID file_owner, PSECURITY_DESCRIPTOR directory,
                        PSID self, PSID default_owner) {
  // Decided before the other arguments are looked at, so with one link they may be null.
  if (link_count <= 1) return true;
  if (!is_account(file_owner, self, default_owner) || directory == nullptr) return false;
  PSID directory_owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(directory, &directory_owner, &defaulted) ||
      !is_account_or_system(directory_owner, self, default_owner))
    return false;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(directory, &present, &dacl, &defaulted) || !present ||
      dacl == nullptr)
    return false;
  // An empty DACL passes, as it grants nothing. Each allowing ACE is judged alone, so a deny ACE
  // elsewhere does not make up for it. Mask 0x1200a9 for Users shares no bit with adds_an_entry
  // and passes; 0x2 is FILE_ADD_FILE and refuses.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // An ACE only for what is made inside says nothing of the directory.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both begin with the mask and the SID.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        // SidStart is only the first DWORD of the SID, which runs on behind it; the API takes a
        // non-const pointer.
        auto* sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & adds_an_entry) != 0 &&
            !is_account_or_system(static_cast<PSID>(sid), self, default_owner))
          return false;
        break;
      }
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        // Whose it is is not looked into: one that grants the right refuses.
        if ((static_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(ace)->Mask & adds_an_entry) != 0)
          return false;
        break;
      default:  // a deny ACE grants nothing; audit and label ACEs neither
        break;
    }
  }
  return true;
}

bool comparable_path(const wchar_t* path, wchar_t* out, std::size_t capacity) {
  const wchar_t* p = path;
  bool unc = false;
  // The longer prefix is tried first, since "\\?\" matches it too and would leave "UNC\" in the
  // path.
  if (std::wcsncmp(p, L"\\\\?\\UNC\\", 8) == 0) {
    p += 8;
    unc = true;
  } else if (std::wcsncmp(p, L"\\\\?\\", 4) == 0) {
    p += 4;
  }
  const std::size_t n = std::wcslen(p);
  const std::size_t lead = unc ? 2 : 0;
  if (lead + n + 1 > capacity) return false;
  if (unc) out[0] = out[1] = L'\\';
  for (std::size_t i = 0; i < n; ++i) out[lead + i] = p[i] == L'/' ? L'\\' : p[i];
  out[lead + n] = L'\0';
  return true;
}

bool final_path_of(HANDLE h, wchar_t* out, std::size_t capacity) {
  wchar_t final_path[wide_path_size];
  const DWORD n = GetFinalPathNameByHandleW(h, final_path, static_cast<DWORD>(wide_path_size),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // When the buffer is too small the call returns the size needed, so n at or above the capacity
  // means no path was written. out may already be filled when the function returns false.
  if (n == 0 || n >= wide_path_size || !comparable_path(final_path, out, capacity)) return false;
  wchar_t asked[wide_path_size];
  return system_form(out, asked, wide_path_size) && leads_to(asked, h);
}

// Links are followed here, as no flag asks for the reparse point itself. Both handles stay open
// during the comparison, because a file index may be reused once its file is gone.
bool leads_to(const wchar_t* path, HANDLE h) {
  HANDLE again = CreateFileW(path, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (again == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION held;
  BY_HANDLE_FILE_INFORMATION found;
  const bool same =
      identity_of(h, &held) && GetFileInformationByHandle(again, &found) && same_file(held, found);
  CloseHandle(again);
  return same;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool same_path(const wchar_t* a, const wchar_t* b) {
  const std::size_t n = length_without_final_separator(a);
  return n == length_without_final_separator(b) && same_prefix(a, b, n);
}

bool path_inside(const wchar_t* path, const wchar_t* root) {
  const std::size_t n = length_without_final_separator(root);
  const std::size_t m = length_without_final_separator(path);
  if (m < n || !same_prefix(path, root, n)) return false;
  // The prefix must end at a separator: for "C:\ROOTS\A" against "C:\ROOT", path[7] is 'S', so it
  // is outside.
  return m == n || path[n] == L'\\';
}

DWORD links_owned_trusted(const wchar_t* path, PSID self, bool* saw_link) {
  if (saw_link != nullptr) *saw_link = false;
  wchar_t prefix[wide_path_size];
  if (!comparable_path(path, prefix, wide_path_size)) return ERROR_FILENAME_EXCED_RANGE;
  const std::size_t start = first_component(prefix);
  const std::size_t n = std::wcslen(prefix);
  // end reaches n so that the last component, ended by the terminator, is looked at too. "C:\A\B"
  // has start 3 and gives "C:\A" at 4 and "C:\A\B" at 6; "C:\" alone gives nothing.
  for (std::size_t end = start; end <= n && start > 0; ++end) {
    if (end < n && prefix[end] != L'\\') continue;
    if (end == start) continue;
    const wchar_t kept = prefix[end];
    prefix[end] = L'\0';
    wchar_t asked[wide_path_size];
    const bool fits = system_form(prefix, asked, wide_path_size);
    // The cut is undone before any exit from this round, as the next prefixes run through this
    // position.
    prefix[end] = kept;
    if (!fits) return ERROR_FILENAME_EXCED_RANGE;
    WIN32_FIND_DATAW data;
    // The search reports the entry itself without following it, and dwReserved0 holds the reparse
    // tag only when the reparse attribute is set.
    HANDLE search =
        FindFirstFileExW(asked, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    bool refused = false;
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                        reparse_tag_is_link(data.dwReserved0);
      // Set before the verdict, so the caller learns of a link that is refused as well.
      if (link && saw_link != nullptr) *saw_link = true;
      refused = link && !reparse_point_owner_trusted(asked, self);
    }
    if (refused) return ERROR_CANT_RESOLVE_FILENAME;
  }
  return ERROR_SUCCESS;
}

}  // namespace zentu
