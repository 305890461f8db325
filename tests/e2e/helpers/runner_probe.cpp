// For the end-to-end tests on Windows: a runner that tells what it was
// given.
//
//   runner_probe words OUT ...
//   runner_probe parent-handle NAME OUT
//   runner_probe inherited OUT ...
//
// words: turns its own command line into bytes as the system does for an
// ANSI program on code page 932 (Japanese), best fit included (U+00A5 YEN
// SIGN becomes 0x5C, the byte of '\'; a character without a byte there
// becomes '?'), splits it as the C runtime of such a program does (blanks
// and quotes, backslashes before a quote halved), and writes each word
// after OUT to OUT, one a line. parent-handle: finds the handle of the
// process that started it whose file's final path ends in NAME (case
// ignored) and writes its number to OUT. inherited: writes to OUT the final
// path of each file (not directory) this process holds, one a line: what it
// inherited, since it opens none before. Exit code 120 for a usage error,
// 121 when OUT cannot be written, 122 when the parent cannot be looked at.
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The command line in code page 932 as an ANSI program gets it.
std::string as_code_page_932(const wchar_t* line) {
  std::string out;
  for (const wchar_t* p = line; *p; ++p) {
    if (*p < 0x80)
      out += static_cast<char>(*p);
    else if (*p == 0x00A5)
      out += '\\';
    else
      out += '?';
  }
  return out;
}

// The words of a command line as the Microsoft C runtime splits it.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  // The program's name ends at the next blank, or in quotes at the next quote.
  if (i < n && line[i] == '"') {
    for (++i; i < n && line[i] != '"'; ++i) {
    }
    if (i < n) ++i;
  } else {
    while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
  }
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    while (i < n) {
      if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
      std::size_t backslashes = 0;
      while (i < n && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < n && line[i] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
          ++i;
        } else if (quoted && i + 1 < n && line[i + 1] == '"') {
          word += '"';  // "" inside quotes
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      word.append(backslashes, '\\');
      if (i < n && backslashes == 0) word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

bool write_file(const wchar_t* path, const std::string& text) {
  HANDLE h =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) != 0;
  CloseHandle(h);
  return ok;
}

std::string utf8(const wchar_t* text) {
  char out[4096];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return n > 0 ? std::string(out) : std::string("?");
}

// The final path of a file handle that is no directory, or "".
std::wstring file_path(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return L"";
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return L"";
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleW(h, path, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  return n > 0 && n < MAX_PATH * 4 ? std::wstring(path) : std::wstring(L"?");
}

bool ends_with_blind(const std::wstring& text, const wchar_t* tail) {
  const std::size_t n = std::wcslen(tail);
  return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, tail) == 0;
}

// The handle values looked at: far more than a run holds.
constexpr ULONG_PTR last_handle = 0x4000;

int parent_handle(const wchar_t* name, const wchar_t* out) {
  PROCESS_BASIC_INFORMATION basic{};
  ULONG got = 0;
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic,
                                &got) != 0)
    return 122;
  const DWORD parent_id = static_cast<DWORD>(basic.InheritedFromUniqueProcessId);
  HANDLE parent = OpenProcess(PROCESS_DUP_HANDLE, FALSE, parent_id);
  if (parent == nullptr) return 122;
  std::string found;
  for (ULONG_PTR value = 4; value < last_handle && found.empty(); value += 4) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(parent, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
      continue;
    if (ends_with_blind(file_path(copy), name)) found = std::to_string(value) + "\r\n";
    CloseHandle(copy);
  }
  CloseHandle(parent);
  return write_file(out, found) ? 0 : 121;
}

int inherited(const wchar_t* out) {
  std::string text;
  for (ULONG_PTR value = 4; value < last_handle; value += 4) {
    DWORD flags = 0;
    HANDLE h = reinterpret_cast<HANDLE>(value);
    if (!GetHandleInformation(h, &flags)) continue;
    const std::wstring path = file_path(h);
    if (!path.empty()) text += utf8(path.c_str()) + "\r\n";
  }
  return write_file(out, text) ? 0 : 121;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"words") == 0) {
    const std::vector<std::string> words = split(as_code_page_932(GetCommandLineW()));
    std::string text;
    // words[0] is "words", words[1] OUT.
    for (std::size_t i = 2; i < words.size(); ++i) text += words[i] + "\r\n";
    return write_file(argv[2], text) ? 0 : 121;
  }
  if (argc == 4 && std::wcscmp(argv[1], L"parent-handle") == 0)
    return parent_handle(argv[2], argv[3]);
  if (argc >= 3 && std::wcscmp(argv[1], L"inherited") == 0) return inherited(argv[2]);
  return 120;
}
