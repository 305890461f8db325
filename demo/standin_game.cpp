// A stand-in that takes the place of the game for demos and tests. It is not
// the game: it only records how it was started and does what its control
// file tells it, so that a test can see the launch and drive the game's side.
//
// Record: every run appends to "standin.rec" beside the program file (the
// directory part of argv[0]) the lines
//   start
//   cwd <working directory>
//   argc <argc, program name counted>
//   arg <word>                      one for each of argv[1] onwards
//   signal HUP|INT|QUIT|TERM        one for each such signal received
//   end                             when it leaves normally
// A byte below 32, byte 127 or a backslash inside a word or the directory is
// written as \xHH, so that every record line stays one line.
//
// On Windows the program parses its own command line, as a DOS program does:
// the record adds "tail <text>", everything after the program's name, and the
// words are the tail split on blanks and tabs. The directory, the tail and
// the words are written in code page 437 (a character outside it as '?').
// Console control events take the place of the signals: "signal INT"
// (Ctrl-C), BREAK, CLOSE, LOGOFF, SHUTDOWN.
//
// Control: "standin.ctl" beside the program file, one command per line, run
// in order (a missing file runs nothing; unknown lines are passed over):
//   sleep N        sleep N seconds; the four signals are recorded, not obeyed
//   exit N         leave with exit code N
//   play           play a round: move points in the standings files
//                  "winners.kdv" and "winners.top" and rewrite "kdv.cfg"
//                  unchanged, all in the working directory, when present
//   touch NAME     set NAME's modification time to now, creating it empty
//   copy SRC DST   copy a file byte for byte
//   rmdir PATH     remove a directory tree
//   write NAME TEXT  write TEXT and CR LF to NAME (replacing it)
// Paths are relative to the working directory unless absolute.

#ifdef _WIN32
#include <windows.h>

#include "text/cp437.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
HANDLE record_file = INVALID_HANDLE_VALUE;

// One WriteFile per line: the record is opened for appending only. The
// line is written under a lock of the whole file, as wine finds the end of
// the file and writes there in two steps, where another stand-in could write
// in between.
void put(const char* text, std::size_t size) {
  DWORD done = 0;
  if (record_file != INVALID_HANDLE_VALUE) {
    OVERLAPPED whole{};
    const bool locked =
        LockFileEx(record_file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    WriteFile(record_file, text, static_cast<DWORD>(size), &done, nullptr);
    if (locked) UnlockFileEx(record_file, 0, MAXDWORD, MAXDWORD, &whole);
  }
}
#else
int record_fd = -1;

void put(const char* text, std::size_t size) {
  while (record_fd >= 0 && size > 0) {
    ssize_t n = ::write(record_fd, text, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}
#endif

void put_line(const std::string& line) {
  std::string l = line + "\n";
  put(l.data(), l.size());
}

std::string escaped(const char* text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || c == '\\') {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

#ifdef _WIN32
// Runs on a thread of its own while the main thread goes on.
BOOL WINAPI on_console_event(DWORD event) {
  const char* line = "signal ?\n";
  switch (event) {
    case CTRL_C_EVENT:
      line = "signal INT\n";
      break;
    case CTRL_BREAK_EVENT:
      line = "signal BREAK\n";
      break;
    case CTRL_CLOSE_EVENT:
      line = "signal CLOSE\n";
      break;
    case CTRL_LOGOFF_EVENT:
      line = "signal LOGOFF\n";
      break;
    case CTRL_SHUTDOWN_EVENT:
      line = "signal SHUTDOWN\n";
      break;
    default:
      break;
  }
  put(line, std::strlen(line));
  return TRUE;
}

void catch_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }
#else
// Only write(2) here: it is safe in a signal handler.
extern "C" void on_signal(int sig) {
  int saved = errno;
  const char* line = "signal ?\n";
  switch (sig) {
    case SIGHUP:
      line = "signal HUP\n";
      break;
    case SIGINT:
      line = "signal INT\n";
      break;
    case SIGQUIT:
      line = "signal QUIT\n";
      break;
    case SIGTERM:
      line = "signal TERM\n";
      break;
    default:
      break;
  }
  put(line, std::strlen(line));
  errno = saved;
}

void catch_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaction(sig, &sa, nullptr);
}
#endif

// A whole number from text, clamped to [lo, hi]; 0 when there is none.
long number(const std::string& text, long lo, long hi) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return 0;
  if (v < lo || (errno == ERANGE && v == LONG_MIN)) return lo;
  if (v > hi || (errno == ERANGE && v == LONG_MAX)) return hi;
  return v;
}

void sleep_seconds(long seconds) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(seconds) * 1000);
#else
  struct timespec left;
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = 0;
  while (left.tv_sec > 0 || left.tv_nsec > 0) {
    struct timespec rest;
    if (nanosleep(&left, &rest) == 0) break;
    if (errno != EINTR) break;
    left = rest;
  }
#endif
}

bool read_file(const std::string& name, std::string* out) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  out->clear();
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool write_file(const std::string& name, const std::string& data) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

// Adds a few points to the first line of a standings file: the number after
// leading blanks and tabs (with its sign) is replaced, every other byte stays.
void move_points(const std::string& name) {
  std::string data;
  if (!read_file(name, &data)) return;
  std::size_t i = 0;
  while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) ++i;
  std::size_t start = i;
  bool negative = false;
  if (i < data.size() && (data[i] == '-' || data[i] == '+')) {
    negative = data[i] == '-';
    ++i;
  }
  long value = 0;
  std::size_t digits = i;
  while (i < data.size() && data[i] >= '0' && data[i] <= '9' && value < 100000) {
    value = value * 10 + (data[i] - '0');
    ++i;
  }
  if (i == digits) i = start;  // no number: put one in front of the rest
  if (negative) value = -value;
  value += 3;
  if (value > 32767) value = 32767;
  data.replace(start, i - start, std::to_string(value));
  write_file(name, data);
}

void play() {
  std::string cfg;
  if (read_file("kdv.cfg", &cfg)) write_file("kdv.cfg", cfg);
  move_points("winners.kdv");
  move_points("winners.top");
}

void touch(const std::string& name) {
#ifdef _WIN32
  HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SetFileTime(h, nullptr, nullptr, &now);
  CloseHandle(h);
#else
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  ::utimensat(AT_FDCWD, name.c_str(), nullptr, 0);
#endif
}

// The first word of text and the rest after one blank.
void split_word(const std::string& text, std::string* word, std::string* rest) {
  std::size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    *word = text;
    rest->clear();
  } else {
    *word = text.substr(0, blank);
    *rest = text.substr(blank + 1);
  }
}

void finish(int code) {
  put_line("end");
#ifdef _WIN32
  if (record_file != INVALID_HANDLE_VALUE) CloseHandle(record_file);
#else
  if (record_fd >= 0) ::close(record_fd);
#endif
  std::exit(code);
}

void run_control(const std::string& ctl_path) {
  std::string text;
  if (!read_file(ctl_path, &text)) return;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();

    std::string command, rest, first, second;
    split_word(line, &command, &rest);
    std::error_code ec;
    if (command == "sleep") {
      sleep_seconds(number(rest, 0, 86400));
    } else if (command == "exit") {
      finish(static_cast<int>(number(rest, 0, 255)));
    } else if (command == "play") {
      play();
    } else if (command == "touch" && !rest.empty()) {
      touch(rest);
    } else if (command == "copy") {
      split_word(rest, &first, &second);
      std::string data;
      if (!first.empty() && !second.empty() && read_file(first, &data)) write_file(second, data);
    } else if (command == "rmdir" && !rest.empty()) {
      std::filesystem::remove_all(rest, ec);
    } else if (command == "write") {
      split_word(rest, &first, &second);
      if (!first.empty()) write_file(first, second + "\r\n");
    }
  }
}

#ifdef _WIN32
// Code page 437 bytes of wide text, '?' for a character outside it.
std::string narrow(const wchar_t* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char byte = '?';
    if (!zentu::unicode_to_cp437(static_cast<char16_t>(text[i]), &byte)) byte = '?';
    out += static_cast<char>(byte);
  }
  return out;
}

// What follows the program's name on the command line: a quoted name ends
// at its closing quote, any other at the first blank or tab.
const wchar_t* command_tail(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
    return line;
  }
  while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  return line;
}

void record_start() {
  wchar_t self[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring base(self, n);
  std::size_t sep = base.find_last_of(L"\\/");
  base = sep == std::wstring::npos ? L"." : base.substr(0, sep);
  record_file = CreateFileW((base + L"\\standin.rec").c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  put_line("start");
  wchar_t cwd[MAX_PATH * 4];
  DWORD c = GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  put_line("cwd " +
           (c > 0 && c < MAX_PATH * 4 ? escaped(narrow(cwd, c).c_str()) : std::string("?")));
  const wchar_t* tail = command_tail(GetCommandLineW());
  std::string text = narrow(tail, std::wcslen(tail));
  put_line("tail " + escaped(text.c_str()));
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of(" \t", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  put_line("argc " + std::to_string(words.size() + 1));
  for (const std::string& w : words) put_line("arg " + escaped(w.c_str()));
  run_control(narrow(base.c_str(), base.size()) + "\\standin.ctl");
}
#endif

}  // namespace

int main(int argc, char** argv) {
  catch_signals();
#ifdef _WIN32
  (void)argc;
  (void)argv;
  record_start();
  finish(0);
#else
  std::string home = ".";
  if (argc > 0 && argv[0] != nullptr) {
    std::string self = argv[0];
    std::size_t slash = self.rfind('/');
    if (slash != std::string::npos) home = slash == 0 ? "/" : self.substr(0, slash);
  }
  // Resolved now: the control file may change the working directory's tree.
  std::error_code ec;
  std::filesystem::path base = std::filesystem::absolute(home, ec);
  if (ec) base = home;

  record_fd =
      ::open((base / "standin.rec").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  put_line("start");
  char cwd[PATH_MAX];
  put_line(std::string("cwd ") + (::getcwd(cwd, sizeof cwd) != nullptr ? escaped(cwd) : "?"));
  put_line("argc " + std::to_string(argc));
  for (int i = 1; i < argc; ++i)
    put_line(std::string("arg ") + escaped(argv[i] != nullptr ? argv[i] : ""));

  run_control((base / "standin.ctl").string());
  finish(0);
#endif
}
