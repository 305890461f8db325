// The host contract (platform/host_contract_test.hpp) on the Windows host:
// a throw-away folder in the temporary folder as drive C:, the process's
// current directory, PATH and PATHEXT put back afterwards. A recorder is a
// batch file, which the host starts through cmd.exe.
#include "platform/host_contract_test.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/host.hpp"

namespace zentu {
namespace {

// Supplies the fixture that runs the shared HostContract tests against Win32Host on a real
// directory. Win32Tree's constructor makes and enters a folder, then creates the host over it;
// add_dir, add_file and add_recorder fill the folder, and file, names and record read back what a
// run left. Callers name entries relative to the folder with '/', which wide_of turns into Windows
// paths and relative turns back. host() may be called only when made() is true, because a setup
// step that fails leaves host_ null.
std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The variable's value, and whether it was set.
struct SavedVariable {
  explicit SavedVariable(const wchar_t* variable) : name(variable) {
    // On success the call returns the length without the terminator, on a short buffer the size
    // needed, so only 0 < n < size means that value holds the text.
    value.resize(32767);
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    set = n > 0 && n < value.size();
    value.resize(set ? n : 0);
  }
  // A null value deletes the variable, so one that was unset does not come back as an empty one.
  ~SavedVariable() { SetEnvironmentVariableW(name, set ? value.c_str() : nullptr); }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;
  const wchar_t* name;
  std::wstring value;
  bool set = false;
};

class Win32Tree final : public ContractTree {
 public:
  Win32Tree() {
    // Saved before any early return, since the destructor goes back there however far setup got.
    GetCurrentDirectoryW(MAX_PATH, saved_cwd_);
    wchar_t base[MAX_PATH];
    wchar_t dir[MAX_PATH];
    if (GetTempPathW(MAX_PATH, base) == 0 || GetTempFileNameW(base, L"zc", 0, dir) == 0) return;
    // GetTempFileNameW with 0 creates an empty file to reserve the name; it must go before a
    // directory can take that name.
    DeleteFileW(dir);
    if (!CreateDirectoryW(dir, nullptr) || !SetCurrentDirectoryW(dir)) return;
    // Set only once the folder exists and is entered, so the destructor never runs remove_tree on
    // an empty path.
    root_ = dir;
    char narrow[host_path_size];
    if (!narrow_path(dir, narrow, sizeof narrow)) return;
    narrow_root_ = narrow;
    const std::string map = "C=" + narrow_root_;
    // Created last: Win32Host chooses its starting drive from the current directory, which must
    // already lie inside the mapped folder.
    host_ = std::make_unique<Win32Host>(map.c_str());
  }
  ~Win32Tree() override {
    // The host goes first to close its files, then the process leaves the folder, because Windows
    // does not remove a directory that is in use as a current directory.
    host_.reset();
    SetCurrentDirectoryW(saved_cwd_);
    if (!root_.empty()) remove_tree(root_);
  }
  bool made() const { return host_ != nullptr; }

  Host& host() override { return *host_; }
  void add_dir(const std::string& rel) override {
    // Makes each parent before its child: "A/B/C" creates "A", "A/B", then "A/B/C", where find
    // returns npos and substr takes the whole name. A directory already there just makes the call
    // fail, which is ignored.
    for (std::size_t at = 0; at != std::string::npos;) {
      at = rel.find('/', at + 1);
      CreateDirectoryW(wide_of(rel.substr(0, at)).c_str(), nullptr);
    }
  }
  void add_file(const std::string& rel, const std::string& bytes) override {
    const std::size_t slash = rel.rfind('/');
    if (slash != std::string::npos) add_dir(rel.substr(0, slash));
    HANDLE h = CreateFileW(wide_of(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << rel;
    DWORD done = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
  }
  void remove_dir(const std::string& rel) override {
    EXPECT_TRUE(RemoveDirectoryW(wide_of(rel).c_str())) << rel;
  }
  std::string file(const std::string& rel) override {
    // Sharing for reading only means that a file still open for writing elsewhere also reads as
    // "<missing>".
    HANDLE h = CreateFileW(wide_of(rel).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    return bytes;
  }
  std::vector<std::string> names(const std::string& rel) override {
    std::vector<std::string> out;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((wide_of(rel) + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      const std::wstring name = data.cFileName;
      char narrow[host_name_size];
      if (name != L"." && name != L".." && narrow_path(name.c_str(), narrow, sizeof narrow))
        out.push_back(narrow);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    // Enumeration order depends on the file system, so sorting gives the tests a stable list.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string host_path(const std::string& rel) override {
    return rel.empty() ? narrow_root_ : narrow_root_ + "/" + rel;
  }
  std::string relative(const std::string& path) override {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    const std::size_t n = narrow_root_.size();
    // p has only '/' by now, so a match needs narrow_root_ spelled with '/' too. The character
    // after the prefix must be a separator: for root "C:/T/zc1", "C:/T/zc1/A" gives "A" but
    // "C:/T/zc10" is outside.
    if (p.size() < n || _strnicmp(p.c_str(), narrow_root_.c_str(), n) != 0) return "<outside>";
    if (p.size() == n) return "";
    return p[n] == '/' ? p.substr(n + 1) : "<outside>";
  }
  // The file system's names ignore case: of two such names one is there.
  bool holds_names_differing_in_case() override { return false; }
  std::string program_name(const std::string& base) override { return base + ".CMD"; }
  void add_recorder(const std::string& rel, const std::string& base, int status) override {
    // The batch file writes RECORD.TXT into its working directory, where record(rel) looks for it:
    // first the directory, then the arguments. "out" goes to standard output and status becomes
    // the exit code.
    add_file(rel + "/" + program_name(base),
             "@echo off\r\ncd> RECORD.TXT\r\necho %*>> RECORD.TXT\r\necho out\r\nexit /b " +
                 std::to_string(status) + "\r\n");
  }
  std::string add_not_a_program(const std::string& rel, const std::string& base) override {
    add_file(rel + "/" + base + ".EXE", "not a program\r\n");
    return base + ".EXE";
  }
  std::string record(const std::string& rel) override {
    std::string bytes = file(rel + "/RECORD.TXT");
    if (bytes == "<missing>") return bytes;
    std::string lines;
    for (char c : bytes)
      if (c != '\r') lines += c;
    const std::size_t end = lines.find('\n');
    // Only the first line is a path; the rest is kept with its newline, so "C:/T/zc1/RUN\nA B\n"
    // becomes "RUN\nA B\n".
    return relative(lines.substr(0, end)) + lines.substr(end);
  }
  void set_search_path(const std::vector<std::string>* entries) override {
    if (entries == nullptr) {
      SetEnvironmentVariableW(L"PATH", nullptr);
      return;
    }
    const std::string path = search_path_text(*entries, ';');
    SetEnvironmentVariableW(L"PATH", wide(path).c_str());
    // Fixed so that lookup of a bare name does not depend on the machine's setting; .CMD must be
    // in it for recorders to be found.
    SetEnvironmentVariableW(L"PATHEXT", L".COM;.EXE;.CMD");
  }

 private:
  // The wide path of rel, every name in it ASCII.
  std::wstring wide_of(const std::string& rel) const {
    std::wstring w = root_;
    if (!rel.empty()) w += L"\\" + wide(rel);
    std::replace(w.begin(), w.end(), L'/', L'\\');
    return w;
  }
  static void remove_tree(const std::wstring& dir) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring p = dir + L"\\" + name;
        // Clears a read-only attribute, which would make the deletion fail.
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          remove_tree(p);
        else
          DeleteFileW(p.c_str());
      } while (FindNextFileW(h, &data));
      // The search handle is closed before RemoveDirectoryW, as an open one would keep the
      // directory from going away.
      FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
  }

  // Both are captured before the constructor's body and restored after the destructor's body, so
  // set_search_path needs no undoing of its own.
  SavedVariable path_{L"PATH"};
  SavedVariable pathext_{L"PATHEXT"};
  wchar_t saved_cwd_[MAX_PATH] = {};
  std::wstring root_;
  std::string narrow_root_;
  std::unique_ptr<Win32Host> host_;
};

INSTANTIATE_TEST_SUITE_P(Win32, HostContract,
                         ::testing::Values(ContractHost{"win32", make_contract_tree<Win32Tree>}),
                         contract_host_name);

}  // namespace
}  // namespace zentu
