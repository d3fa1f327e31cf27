// The install-day counter and its stamp format.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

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

// The system's time zone rules, with now set by hand. Zones are POSIX rule strings, so the
// test needs no zone database.
class ZoneClock : public cf::SystemClock {
 public:
  cf::CalendarTicks utcNow() const override { return utc_; }
  /// Now is this local time; the system's own conversion (mktime) finds the instant.
  void setLocal(const cf::CivilTime& local) {
    std::tm t{};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    t.tm_isdst = -1;
    utc_ =
        cf::kUnixEpochTicks + static_cast<cf::CalendarTicks>(std::mktime(&t)) * cf::kTicksPerSecond;
  }

 private:
  cf::CalendarTicks utc_ = 0;
};

class RetentionInZones : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) savedZone_ = tz;
  }
  void TearDown() override {
    if (savedZone_) {
      ::setenv("TZ", savedZone_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  static void useZone(const char* rules) {
    ::setenv("TZ", rules, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> savedZone_;
};

constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
constexpr const char* kAuckland = "NZST-12NZDT,M9.5.0,M4.1.0/3";
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kUtc = "UTC0";
// Clocks change at midnight here, so on one day local midnight never happens, and on another
// the hour before it happens twice.
constexpr const char* kMidnightChange = "BRT3BRST,M10.3.0/0,M2.3.0/0";

TEST_F(RetentionInZones, TheDayCountsFromLocalMidnightOnTheDaysClocksChange) {
  struct Case {
    const char* zone;
    cf::CivilTime install;
    cf::CivilTime read;
    int day;
  };
  const Case cases[] = {
      // Clocks go forward at 02:00 on the install day, east of UTC.
      {kSydney, {2026, 10, 4, 14, 0, 10, 0}, {2026, 10, 5, 23, 30, 0, 0}, 1},
      {kSydney, {2026, 10, 4, 14, 0, 10, 0}, {2026, 10, 6, 0, 30, 0, 0}, 2},
      {kAuckland, {2026, 9, 27, 9, 0, 10, 0}, {2026, 9, 28, 23, 30, 0, 0}, 1},
      // Clocks go back at 03:00 on the install day, east of UTC.
      {kAuckland, {2027, 4, 4, 10, 0, 10, 0}, {2027, 4, 5, 0, 30, 0, 0}, 1},
      {kAuckland, {2027, 4, 4, 10, 0, 10, 0}, {2027, 4, 4, 23, 30, 0, 0}, 0},
      {kSydney, {2027, 4, 4, 12, 0, 10, 0}, {2027, 4, 5, 0, 30, 0, 0}, 1},
      // West of UTC, both changes.
      {kNewYork, {2026, 3, 8, 12, 0, 10, 0}, {2026, 3, 9, 0, 30, 0, 0}, 1},
      {kNewYork, {2026, 3, 8, 12, 0, 10, 0}, {2026, 3, 9, 23, 30, 0, 0}, 1},
      {kNewYork, {2026, 11, 1, 12, 0, 10, 0}, {2026, 11, 2, 0, 30, 0, 0}, 1},
      {kNewYork, {2026, 11, 1, 12, 0, 10, 0}, {2026, 11, 2, 23, 30, 0, 0}, 1},
      {kUtc, {2026, 10, 4, 14, 0, 10, 0}, {2026, 10, 5, 0, 0, 5, 0}, 0},
      {kUtc, {2026, 10, 4, 14, 0, 10, 0}, {2026, 10, 5, 0, 0, 15, 0}, 1},
      // Clocks go back at midnight: the install day's midnight happens once, after the change.
      {kMidnightChange, {2027, 2, 21, 12, 0, 10, 0}, {2027, 2, 22, 0, 30, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    useZone(c.zone);
    ZoneClock clock;
    cf::KeyValueStore store;
    clock.setLocal(c.install);
    EXPECT_EQ(Vantora::Retention(store, clock).Day(), 0) << c.zone;
    // The stamp reads back as local midnight of the install day plus the seconds of the start.
    auto stamp = Vantora::Retention(store, clock).decodeStamp(store.getString("retentionStamp"));
    ASSERT_TRUE(stamp) << c.zone;
    cf::CivilTime midnight = c.install;
    midnight.hour = midnight.minute = 0;
    EXPECT_EQ(*stamp, cf::ticksFromCivil(midnight))
        << c.zone << " install " << c.install.month << "-" << c.install.day;
    clock.setLocal(c.read);
    EXPECT_EQ(Vantora::Retention(store, clock).Day(), c.day)
        << c.zone << " install " << c.install.month << "-" << c.install.day << ", read "
        << c.read.month << "-" << c.read.day << " " << c.read.hour << ":" << c.read.minute;
  }
}

TEST_F(RetentionInZones, AMidnightTheClocksSkipStampsTheSameDate) {
  // 2026-10-18 00:00 never happens in this zone: the clocks go from 23:59:59 to 01:00:00.
  useZone(kMidnightChange);
  ZoneClock clock;
  cf::KeyValueStore store;
  clock.setLocal({2026, 10, 18, 12, 0, 10, 0});
  Vantora::Retention tracker(store, clock);
  EXPECT_EQ(tracker.Day(), 0);
  auto stamp = tracker.decodeStamp(store.getString("retentionStamp"));
  ASSERT_TRUE(stamp);
  EXPECT_EQ(*stamp, cf::ticksFromCivil({2026, 10, 18, 1, 0, 10, 0}))
      << "the first hour of that day";
}

TEST_F(RetentionInZones, LocalTimesFindTheirInstantAcrossBothChanges) {
  useZone(kSydney);
  cf::SystemClock clock;
  struct Case {
    cf::CivilTime local;
    int offsetHours;  // the offset in force at that local time
  };
  const Case cases[] = {
      {{2026, 10, 4, 1, 59, 59, 0}, 10},
      {{2026, 10, 4, 3, 0, 0, 0}, 11},
      {{2026, 10, 4, 2, 30, 0, 0}, 10},  // skipped: read with the offset before
      {{2027, 4, 4, 1, 59, 59, 0}, 11},
      {{2027, 4, 4, 2, 30, 0, 0}, 11},  // happens twice: the earlier one
      {{2027, 4, 4, 3, 0, 0, 0}, 10},
  };
  for (const Case& c : cases) {
    cf::CalendarTicks local = cf::ticksFromCivil(c.local);
    EXPECT_EQ(clock.fromLocal(local), local - c.offsetHours * 3600 * cf::kTicksPerSecond)
        << c.local.month << "-" << c.local.day << " " << c.local.hour << ":" << c.local.minute;
  }
}

}  // namespace
}  // namespace cupfall::testing
