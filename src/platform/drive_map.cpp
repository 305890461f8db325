// Reading and checking the ZENTU_DRIVES drive map.
#include "platform/drive_map.hpp"

#include <cassert>
#include <cstring>

namespace zentu {
namespace {

// Bytes of an entry shown in a problem line before it is cut short.
constexpr std::size_t shown_entry_length = 150;

// Appends text to the caller's buffer and keeps it terminated after each byte. What does not fit
// is dropped, so a small buffer gives a shortened line and no overrun; with size 0 the buffer is
// not touched at all.
class LineBuilder {
 public:
  LineBuilder(char* out, std::size_t size) : out_(out), size_(size) {
    if (size_ > 0) out_[0] = '\0';
  }
  void put(char c) {
    // One byte is kept back for the terminator, so a buffer of 256 takes at most 255 characters.
    if (used_ + 1 >= size_) return;
    out_[used_++] = c;
    out_[used_] = '\0';
  }
  void put(const char* text) {
    for (; *text; ++text) put(*text);
  }
  // Shows any byte outside printable ASCII as '?', so the line stays one line.
  void put_shown(const char* text, std::size_t length) {
    bool cut = length > shown_entry_length;
    // The dots count toward the limit: 147 bytes and "..." make the 150.
    if (cut) length = shown_entry_length - 3;
    for (std::size_t i = 0; i < length; ++i) {
      char c = text[i];
      put(c >= ' ' && c <= '~' ? c : '?');
    }
    if (cut) put("...");
  }
  void put_number(int n) {
    char digits[12];
    int count = 0;
    // Digits come out lowest first and are put in reverse: 12 is stored as '2', '1'. The body runs
    // once even for 0, which gives "0"; n must not be negative.
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && count < 11);
    while (count > 0) put(digits[--count]);
  }

 private:
  char* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

const char default_entry[] = "C=/";

bool is_absolute(const char* dir, std::size_t length, DirectorySpelling spelling) {
  if (length > 0 && dir[0] == '/') return true;
  if (spelling != DirectorySpelling::windows) return false;
  // \DIR on the current drive, \\server\share\dir (UNC), X:\DIR.
  if (length > 0 && dir[0] == '\\') return true;
  // The length is tested first because dir is a span without a terminator. "C:BBS" fails here, as
  // its third byte is no slash.
  return length >= 3 && drive_letter_number(dir[0]) != 0 && dir[1] == ':' &&
         (dir[2] == '\\' || dir[2] == '/');
}

}  // namespace

void drive_entry_problem(const DriveMapEntry& entry, const char* complaint, char* problem,
                         std::size_t size) {
  LineBuilder line(problem, size);
  line.put(drive_map_setting);
  line.put(": entry \"");
  line.put_shown(entry.text, entry.text_length);
  line.put("\" ");
  line.put(complaint);
}

// The entries point into setting, so that text must outlive the map. On false the map still holds
// the entries read before the bad one.
bool parse_drive_map(const char* setting, DriveMap* map, char* problem, std::size_t size,
                     DirectorySpelling spelling) {
  map->count = 0;
  if (setting == nullptr || setting[0] == '\0') setting = default_entry;
  bool taken[drive_count + 1] = {};
  const char* p = setting;
  for (int number = 1;; ++number) {
    // A comma always ends an entry, so a directory cannot contain one. In "C=/," the second entry
    // has length 0 and is reported as entry 2.
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    DriveMapEntry entry;
    entry.text = p;
    entry.text_length = static_cast<std::size_t>(end - p);
    if (entry.text_length == 0) {
      LineBuilder line(problem, size);
      line.put(drive_map_setting);
      line.put(": entry ");
      line.put_number(number);
      line.put(" is empty");
      return false;
    }
    // The search stops at the entry's end, so the '=' of a later entry is not taken. The first one
    // splits: "C=/a=b" gives the directory "/a=b".
    const char* equals = static_cast<const char*>(std::memchr(p, '=', entry.text_length));
    if (equals == nullptr) {
      drive_entry_problem(entry, "is not of the form L=DIR", problem, size);
      return false;
    }
    // Exactly one byte must stand before the '=': both "=/x" and "CD=/x" get drive 0 and are
    // turned down below.
    entry.drive = equals - p == 1 ? drive_letter_number(p[0]) : 0;
    if (entry.drive == 0) {
      drive_entry_problem(entry, "does not start with one drive letter A to Z", problem, size);
      return false;
    }
    if (taken[entry.drive]) {
      char again[] = "maps drive X: a second time";
      // Index 11 is the X of the text above; the two must change together.
      again[11] = static_cast<char>('A' + entry.drive - 1);
      drive_entry_problem(entry, again, problem, size);
      return false;
    }
    taken[entry.drive] = true;
    entry.dir = equals + 1;
    entry.dir_length = static_cast<std::size_t>(end - entry.dir);
    if (!is_absolute(entry.dir, entry.dir_length, spelling)) {
      drive_entry_problem(entry, "does not give an absolute directory", problem, size);
      return false;
    }
    // Each drive is taken once (taken[]): at most drive_count entries.
    assert(map->count < drive_count && "a drive mapped twice");
    map->entries[map->count++] = entry;
    if (*end == '\0') break;
    p = end + 1;
  }
  if (size > 0) problem[0] = '\0';
  return true;
}

}  // namespace zentu
