// Reading the /proc texts of the peer check.
#include "platform/posix/proc_text.hpp"

namespace zentu {
namespace {

// Linux's largest pid (PID_MAX_LIMIT, 2^22).
constexpr std::uint64_t largest_pid = 4194304;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of text, up to max; false when none.
bool leading_number(std::string_view text, std::uint64_t max, std::uint64_t& out,
                    std::size_t& used) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Checked after each digit, so v is at most max before the next multiplication and cannot wrap
    // for the 32-bit limits used here. A failure leaves out and used as they were.
    if (v > max) return false;
  }
  if (i == 0) return false;
  out = v;
  used = i;
  return true;
}

}  // namespace

// The number read so far stays in value_ and digits_ between calls, so an id may be cut by a
// chunk's end: "12 3" then "45 " gives 12 from the first chunk, and 345 once the blank of the
// second is reached.
bool PidListScanner::next(std::string_view chunk, std::size_t& at, pid_t& out) {
  while (!failed_ && at < chunk.size()) {
    const char c = chunk[at++];
    if (is_digit(c)) {
      value_ = value_ * 10 + static_cast<std::uint64_t>(c - '0');
      digits_ = true;
      // Nothing clears failed_, so every later call of next and end returns false, and the id
      // being read is not given out.
      if (value_ > largest_pid) failed_ = true;
      continue;
    }
    if (c != ' ' && c != '\n') {
      failed_ = true;
      break;
    }
    if (!digits_) continue;
    out = static_cast<pid_t>(value_);
    value_ = 0;
    digits_ = false;
    return true;
  }
  return false;
}

bool PidListScanner::end(pid_t& out) {
  if (failed_ || !digits_) return false;
  out = static_cast<pid_t>(value_);
  value_ = 0;
  digits_ = false;
  return true;
}

pid_t stat_parent(std::string_view stat) {
  const std::size_t close = stat.rfind(')');
  // ") S 123 ": the state is one letter between blanks.
  if (close == std::string_view::npos || stat.size() - close < 5 || stat[close + 1] != ' ' ||
      stat[close + 3] != ' ')
    return -1;
  std::uint64_t parent = 0;
  std::size_t used = 0;
  // The number starts four bytes after the parenthesis, past " S ". A parent of 0 is a valid
  // answer, distinct from -1.
  if (!leading_number(stat.substr(close + 4), largest_pid, parent, used)) return -1;
  return static_cast<pid_t>(parent);
}

bool status_fs_uid(std::string_view status, std::uint32_t& out) {
  for (std::size_t at = 0; at < status.size();) {
    std::size_t end = status.find('\n', at);
    if (end == std::string_view::npos) end = status.size();
    std::string_view line = status.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, 4) != "Uid:") continue;
    line.remove_prefix(4);
    std::uint64_t uid = 0;
    // Each pass overwrites uid, so the fourth number is the one left: "0 1000 1000 65534" gives
    // 65534. A line with fewer numbers fails and leaves out unset.
    for (int field = 0; field < 4; ++field) {
      while (!line.empty() && (line[0] == '\t' || line[0] == ' ')) line.remove_prefix(1);
      std::size_t used = 0;
      if (!leading_number(line, 0xffffffffu, uid, used)) return false;
      line.remove_prefix(used);
    }
    out = static_cast<std::uint32_t>(uid);
    return true;
  }
  return false;
}

}  // namespace zentu
