#include "platform/sdk/wall_clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace cf {

namespace {
// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years start in March here, which puts the leap day last, so January and February belong to the
  // year before. 1970-01-01 becomes year 1969, day 306.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365: day 135080 of an era gives 134991 / 365, year
  // 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Rounds down where plain division rounds toward zero, so one tick before 1970 falls on day -1,
// not day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

CivilTime civilFromTicks(CalendarTicks ticks) {
  CalendarTicks sinceEpoch = ticks - kUnixEpochTicks;
  std::int64_t days = floorDiv(sinceEpoch, kTicksPerDay);
  // Never negative thanks to floorDiv: that same tick becomes 1969-12-31 23:59:59 with fraction
  // 9999999.
  CalendarTicks inDay = sinceEpoch - days * kTicksPerDay;
  CivilTime c;
  civilFromDays(days, c.year, c.month, c.day);
  std::int64_t seconds = inDay / kTicksPerSecond;
  c.fraction = inDay % kTicksPerSecond;
  c.hour = static_cast<int>(seconds / 3600);
  c.minute = static_cast<int>(seconds / 60 % 60);
  c.second = static_cast<int>(seconds % 60);
  return c;
}

CalendarTicks ticksFromCivil(const CivilTime& c) {
  std::int64_t days =
      daysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
  std::int64_t seconds = days * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
  return kUnixEpochTicks + seconds * kTicksPerSecond + c.fraction;
}

std::string dateText(CalendarTicks ticks) {
  CivilTime c = civilFromTicks(ticks);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

CalendarTicks WallClock::fromLocal(CalendarTicks local) const {
  // The offset in force is the one at the UTC instant itself, which is not known yet: try the
  // offsets in force a day either side (a zone changes its offset at most once in that span)
  // and keep those that map back onto this local time.
  const std::int64_t before = utcOffsetSeconds(local - kTicksPerDay);
  const std::int64_t after = utcOffsetSeconds(local + kTicksPerDay);
  auto fits = [&](std::int64_t offset) {
    return utcOffsetSeconds(local - offset * kTicksPerSecond) == offset;
  };
  // Of two that fit, the larger offset gives the earlier instant.
  std::int64_t first = std::max(before, after), second = std::min(before, after);
  if (fits(first)) return local - first * kTicksPerSecond;
  if (fits(second)) return local - second * kTicksPerSecond;
  return local - before * kTicksPerSecond;  // skipped by the clocks
}

CalendarTicks SystemClock::utcNow() const {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // Nanoseconds divided by 100 are ticks.
  return kUnixEpochTicks +
         std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

std::int64_t SystemClock::utcOffsetSeconds(CalendarTicks utc) const {
  std::time_t t = static_cast<std::time_t>((utc - kUnixEpochTicks) / kTicksPerSecond);
  std::tm local{};
  localtime_r(&t, &local);
  // The offset holds for the given instant, so it follows daylight saving time.
  return local.tm_gmtoff;
}

}  // namespace cf
