#pragma once
// The device's calendar clock: UTC now and the local time zone. Kept apart from the engine's
// frame clock (which starts at 0 with the run); tests lend a fixed clock.

#include <cstdint>
#include <string>

namespace cf {

/// 100-nanosecond ticks since 0001-01-01 00:00:00 (proleptic Gregorian calendar).
using CalendarTicks = std::int64_t;
inline constexpr CalendarTicks kTicksPerSecond = 10'000'000;
inline constexpr CalendarTicks kTicksPerDay = 86'400 * kTicksPerSecond;
/// The ticks of 1970-01-01 00:00:00.
inline constexpr CalendarTicks kUnixEpochTicks = 621'355'968'000'000'000;

struct CivilTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  CalendarTicks fraction = 0;  ///< ticks below one second
};

CivilTime civilFromTicks(CalendarTicks ticks);
CalendarTicks ticksFromCivil(const CivilTime& civil);
/// "yyyy-MM-dd" of the day holding `ticks`; the same text whatever the locale.
std::string dateText(CalendarTicks ticks);

class WallClock {
 public:
  virtual ~WallClock() = default;
  /// Now in UTC.
  virtual CalendarTicks utcNow() const = 0;
  /// The local time zone's offset from UTC, in seconds, at the UTC instant `utc`.
  virtual std::int64_t utcOffsetSeconds(CalendarTicks utc) const = 0;

  CalendarTicks localNow() const { return toLocal(utcNow()); }
  CalendarTicks toLocal(CalendarTicks utc) const {
    return utc + utcOffsetSeconds(utc) * kTicksPerSecond;
  }
  /// The UTC instant of a local time. A local time the clocks skip (spring forward) is read with
  /// the offset before the change, so it lands that far after the change, on the same date; one
  /// that happens twice (fall back) is its earlier instant.
  CalendarTicks fromLocal(CalendarTicks local) const;
  /// Whole seconds since 1970-01-01 UTC.
  std::int64_t unixSeconds() const { return (utcNow() - kUnixEpochTicks) / kTicksPerSecond; }
};

/// The operating system's clock and time zone.
class SystemClock : public WallClock {
 public:
  CalendarTicks utcNow() const override;
  std::int64_t utcOffsetSeconds(CalendarTicks utc) const override;
};

/// A clock that stands where it is set, with a fixed UTC offset; for tests.
class FixedClock : public WallClock {
 public:
  FixedClock(CalendarTicks utc, std::int64_t offsetSeconds) : utc_(utc), offset_(offsetSeconds) {}
  CalendarTicks utcNow() const override { return utc_; }
  std::int64_t utcOffsetSeconds(CalendarTicks) const override { return offset_; }
  void set(CalendarTicks utc) { utc_ = utc; }
  void setLocal(const CivilTime& local) {
    utc_ = ticksFromCivil(local) - offset_ * kTicksPerSecond;
  }

 private:
  CalendarTicks utc_;
  std::int64_t offset_;
};

}  // namespace cf
