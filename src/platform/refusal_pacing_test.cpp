#include "platform/refusal_pacing.hpp"

#include <gtest/gtest.h>

namespace zentu {
namespace {

TEST(RefusalPacing, TellsFourThenCountsOnceASecond) {
  RefusalPacing p;
  // A flood at t = 5000: four told with their reasons, the rest counted.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(p.tell(5000)) << i;
  EXPECT_FALSE(p.tell(5000));
  EXPECT_FALSE(p.tell(5200));
  EXPECT_EQ(p.wait_ms(5200), 800);
  // The count is due one second after the reasons began, not a moment before.
  EXPECT_EQ(p.due(5999, false), 0u);
  EXPECT_EQ(p.wait_ms(5999), 1);
  EXPECT_EQ(p.due(6000, false), 2u);
  EXPECT_EQ(p.wait_ms(6000), -1);
  // While the flood goes on, the next second tells counts alone.
  EXPECT_FALSE(p.tell(6100));
  EXPECT_EQ(p.due(6500, true), 1u);  // the relay's end tells what is left at once
  EXPECT_EQ(p.due(6500, true), 0u);
  // A quiet second later, reasons again.
  EXPECT_FALSE(p.tell(7499));
  EXPECT_EQ(p.due(7500, false), 1u);
  EXPECT_TRUE(p.tell(8500));
}

TEST(RefusalPacing, TheFirstRefusalIsToldAtAnyClockReading) {
  for (const long long start : {0LL, 1LL, 999LL, 1000LL, 123456789LL}) {
    RefusalPacing p;
    EXPECT_TRUE(p.tell(start)) << start;
    EXPECT_EQ(p.wait_ms(start), -1) << start;
  }
}

}  // namespace
}  // namespace zentu
