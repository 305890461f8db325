// The POSIX host: the clock.
#include "platform/posix/test_tree.hpp"

namespace zentu {
namespace {

using PosixClock = PosixHostTest;

// Reads the host's clock between two plain readings, then formats fixed instants under two time
// zones, putting the process's own zone back at the end.
TEST_F(PosixClock, Clock) {
  PosixHost& host = start_in_bbs();
  Seconds before = static_cast<Seconds>(std::time(nullptr));
  Seconds now = host.now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, static_cast<Seconds>(std::time(nullptr)));

  // setenv may invalidate the pointer getenv gave, so the value is copied first; afterwards the
  // pointer tells only whether TZ was set at all.
  const char* saved_tz = std::getenv("TZ");
  std::string saved = saved_tz ? saved_tz : "";
  ::setenv("TZ", "UTC0", 1);
  char out[local_time_size];
  host.local_time_text(0, out);
  EXPECT_STREQ(out, "Thu Jan 01 00:00:00 1970");
  host.local_time_text(1000000000, out);
  EXPECT_STREQ(out, "Sun Sep 09 01:46:40 2001");
  ::setenv("TZ", "CET-1", 1);
  // A POSIX zone of -1 lies one hour east of UTC, so the same instant reads 02:46:40 instead of
  // 01:46:40.
  host.local_time_text(1000000000, out);
  EXPECT_STREQ(out, "Sun Sep 09 02:46:40 2001");
  if (saved_tz)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace zentu
