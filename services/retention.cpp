/*
 * Counts the days since first start from a stamp that is written once and afterwards only read.
 * The constructor stamps before it computes, so a new install begins at day 0. Times are saved as
 * UTC and turned back to local, so two local times are subtracted.
 */
#include "services/retention.h"

#include <charconv>

#include "platform/core/log.h"
#include "platform/storage/key_value_store.h"

namespace Vantora {

namespace {
constexpr std::uint64_t kLocalKind = std::uint64_t{1} << 63;
constexpr std::uint64_t kTicksMask = (std::uint64_t{1} << 62) - 1;
}  // namespace

Retention::Retention(cf::KeyValueStore& store, const cf::WallClock& clock)
    : store_(store), clock_(clock) {
  StampDayZero();
  UpdateDay();
}

int Retention::Day() {
  if (day < 0) UpdateDay();
  return day;
}

void Retention::StampDayZero() {
  // An existing stamp stays even if unreadable; replacing it would restart the count.
  if (store_.hasKey(RETENTION_TIMESTAMP)) return;
  store_.setString(RETENTION_TIMESTAMP, encodeStamp(GetToday(0)));
}

cf::CalendarTicks Retention::GetToday(int hour) const {
  cf::CalendarTicks now = clock_.localNow();
  cf::CivilTime t = cf::civilFromTicks(now);
  // At 15:42:10, hour 0 takes off 15 h and 42 min, giving 00:00:10.
  return now + (hour - t.hour) * 3600 * cf::kTicksPerSecond - t.minute * 60 * cf::kTicksPerSecond;
}

std::string Retention::encodeStamp(cf::CalendarTicks local) const {
  // The offset in force at that local time, which on the day clocks change differs from the
  // offset at the UTC instant that happens to have the same count.
  cf::CalendarTicks utc = clock_.fromLocal(local);
  auto bits = kLocalKind | (static_cast<std::uint64_t>(utc) & kTicksMask);
  return std::to_string(static_cast<std::int64_t>(bits));
}

std::optional<cf::CalendarTicks> Retention::decodeStamp(const std::string& text) const {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first non-digit, so "12x" is caught by the end check; empty text is an
  // error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  auto utc = static_cast<cf::CalendarTicks>(static_cast<std::uint64_t>(value) & kTicksMask);
  return clock_.toLocal(utc);
}

void Retention::UpdateDay() {
  auto stamp = decodeStamp(store_.getString(RETENTION_TIMESTAMP, ""));
  if (!stamp) {
    day = -1;
    if (!warned_) cf::log::warning("The retention stamp cannot be read; no retention day");
    warned_ = true;
    return;
  }
  cf::CalendarTicks difference = clock_.localNow() - *stamp;
  // With a stamp at 00:00:10, the next day's 00:00:05 is still day 0.
  day = static_cast<int>(difference / cf::kTicksPerDay);  // truncated toward zero
}

}  // namespace Vantora
