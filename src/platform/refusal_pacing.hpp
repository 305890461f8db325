// The serial bridge's refusals told as a log can take them in a flood: the
// first few of a quiet second with their reasons, the rest as one count a
// second. Times are milliseconds of any clock that only goes forward.
#pragma once

#include <cstddef>

namespace zentu {

class RefusalPacing {
 public:
  static constexpr long long line_ms = 1000;  // a count once a second
  static constexpr int told_per_line = 4;     // reasons told in a quiet second

  // A refusal at now: true when it is told with its reason, false when it
  // is counted for a later line.
  bool tell(long long now) {
    if (counted_ == 0 && now - window_at_ >= line_ms) {
      window_at_ = now;  // a quiet second: reasons again
      told_ = 0;
    }
    if (counted_ == 0 && told_ < told_per_line) {
      ++told_;
      return true;
    }
    ++counted_;
    return false;
  }

  // The refusals counted and due at now (force: due now whatever the time,
  // as at the relay's end); 0 when none is due. A count told starts the
  // next second, which tells counts alone.
  std::size_t due(long long now, bool force) {
    if (counted_ == 0 || (!force && now - window_at_ < line_ms)) return 0;
    const std::size_t count = counted_;
    counted_ = 0;
    window_at_ = now;
    told_ = told_per_line;
    return count;
  }

  // Milliseconds from now until a count is due; -1 when none waits.
  long long wait_ms(long long now) const {
    if (counted_ == 0) return -1;
    const long long left = window_at_ + line_ms - now;
    return left < 0 ? 0 : left;
  }

 private:
  std::size_t counted_ = 0;         // refusals not told yet
  long long window_at_ = -line_ms;  // the start of the second refusals are told in
  int told_ = 0;                    // refusals told with their reasons in it
};

}  // namespace zentu
