// For the end-to-end tests on Windows: holds a file open without any
// sharing, as a BBS showing a bulletin may, for a while.
//
//   hold_file PATH READY MILLISECONDS
//
// Opens PATH for reading, shared with no one, creates READY once it holds
// it, sleeps, closes it and ends with 0. Exit code 120 for a usage error,
// 121 when PATH cannot be opened, 122 when READY cannot be made.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 120;
  wchar_t* end = nullptr;
  const unsigned long ms = std::wcstoul(argv[3], &end, 10);
  if (end == argv[3] || *end != L'\0') return 120;
  HANDLE held =
      CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 121;
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 122;
  CloseHandle(ready);
  Sleep(static_cast<DWORD>(ms));
  CloseHandle(held);
  return 0;
}
