// The install-day counter and its stamp format.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/log.h"
#include "platform/sdk/wall_clock.h"
#include "platform/storage/key_value_store.h"
#include "services/retention.h"

namespace cupfall::testing {
namespace {

using namespace std::chrono;
// Checks how the stamp stored at the first start becomes a day number. at() sets the local time,
// and dayOfNewRun() reads the day through a new Retention on the same store, as a restarted game
// would. The first read writes the stamp and later ones count from it. Tests that keep one
// Retention while the clock moves show what is cached within a run.
constexpr std::int64_t kOffset = 2 * 3600;  // UTC+2

cf::CalendarTicks utcTicks(sys_seconds t) {
  return cf::kUnixEpochTicks + t.time_since_epoch().count() * cf::kTicksPerSecond;
}

class RetentionTest : public ::testing::Test {
 protected:
  RetentionTest() : clock(0, kOffset) {}
  void at(int y, int mo, int d, int h, int mi, int s) { clock.setLocal({y, mo, d, h, mi, s, 0}); }
  // The object lasts for this call only, so nothing but the store carries over to the next.
  int dayOfNewRun() { return Vantora::Retention(store, clock).Day(); }

  cf::FixedClock clock;
  cf::KeyValueStore store;
};

TEST_F(RetentionTest, StampIsLocalMidnightPlusTheSecondsOfTheFirstStart) {
  at(2026, 3, 14, 14, 37, 25);
  EXPECT_EQ(dayOfNewRun(), 0);
  // 2026-03-14 00:00:25 at UTC+2 is 2026-03-13 22:00:25 UTC; bit 63 marks a local time.
  sys_seconds utc = sys_days{2026y / 3 / 13} + 22h + 25s;
  auto bits = (std::uint64_t{1} << 63) | static_cast<std::uint64_t>(utcTicks(utc));
  EXPECT_EQ(store.getString("retentionStamp"), std::to_string(static_cast<std::int64_t>(bits)));
  // Bit 63 is the sign bit of a signed 64-bit number, so a local stamp is stored as a negative
  // one.
  EXPECT_EQ(store.getString("retentionStamp")[0], '-');
}

TEST_F(RetentionTest, DaysCountWholeDaysFromTheStamp) {
  at(2026, 3, 14, 14, 37, 25);
  dayOfNewRun();
  std::string stamp = store.getString("retentionStamp");
  struct Case {
    cf::CivilTime local;
    int day;
  };
  // Only whole days count: the third case is 7 days 17:59:35 after the stamp and gives 7.
  const Case cases[] = {
      {{2026, 3, 15, 0, 0, 30, 0}, 1},  // one day and 5 s after the stamp
      {{2026, 3, 15, 0, 0, 20, 0}, 0},  // 5 s short of a day
      {{2026, 3, 21, 18, 0, 0, 0}, 7},
      {{2026, 3, 12, 12, 0, 0, 0}, -1},  // clock set back: -1 day 12:00:25 truncates to -1
  };
  for (const auto& c : cases) {
    clock.setLocal(c.local);
    EXPECT_EQ(dayOfNewRun(), c.day) << c.local.day << " " << c.local.hour;
    EXPECT_EQ(store.getString("retentionStamp"), stamp) << "the stamp is never rewritten";
  }
}

TEST_F(RetentionTest, ANegativeDayIsRecomputedOnEveryRead) {
  at(2026, 3, 14, 14, 37, 25);
  dayOfNewRun();
  at(2026, 3, 12, 12, 0, 0);
  Vantora::Retention tracker(store, clock);
  EXPECT_EQ(tracker.Day(), -1);
  at(2026, 3, 16, 9, 0, 0);
  EXPECT_EQ(tracker.Day(), 2);
  at(2026, 3, 20, 9, 0, 0);
  // A new run would give 6 here.
  EXPECT_EQ(tracker.Day(), 2) << "a known day is cached for the run";
}

TEST_F(RetentionTest, AnUnreadableStampGivesNoDayAndDoesNotThrow) {
  cf::LogCapture log;
  // Text without digits, digits followed by a letter, and a number too large for 64 bits.
  for (const char* text : {"", "yesterday", "12x", "99999999999999999999999"}) {
    store.setString("retentionStamp", text);
    at(2026, 3, 14, 14, 37, 25);
    Vantora::Retention tracker(store, clock);
    EXPECT_EQ(tracker.Day(), -1) << text;
    // A negative day is not cached, so the second read meets the bad stamp again.
    EXPECT_EQ(tracker.Day(), -1) << text;
  }
  EXPECT_TRUE(log.contains("retention stamp cannot be read"));
}

}  // namespace
}  // namespace cupfall::testing
