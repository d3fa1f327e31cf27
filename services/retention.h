#pragma once
// The install-day counter: the number of whole days since the game was first started on this
// device, from a stamp saved at that first start. The stamp is the decimal text of a signed
// 64-bit value: bit 63 set (a local time), bit 62 clear, bits 0-61 the instant in UTC as
// 100-nanosecond ticks since 0001-01-01.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sdk/wall_clock.h"

namespace cf {
class KeyValueStore;
}

namespace Vantora {

class Retention {
 public:
  static constexpr const char* RETENTION_TIMESTAMP = "retentionStamp";

  /// Stamps day zero when the store has no stamp yet, then computes the day.
  Retention(cf::KeyValueStore& store, const cf::WallClock& clock);

  /// The retention day; recomputed while it is negative (a clock set back by a day or more).
  int Day();
  /// Stores today's stamp (local midnight plus the seconds of now) if none is stored.
  void StampDayZero();
  /// Recomputes the day from the stored stamp. An unreadable stamp leaves it at -1.
  void UpdateDay();
  /// Today at `hour`:00 in local time, keeping the seconds and fraction of now.
  cf::CalendarTicks GetToday(int hour) const;

  /// The stamp text for a local time.
  std::string encodeStamp(cf::CalendarTicks local) const;
  /// The local time a stamp text stands for; nothing when the text is not a stamp.
  std::optional<cf::CalendarTicks> decodeStamp(const std::string& text) const;

  int day = -1;

 private:
  cf::KeyValueStore& store_;
  const cf::WallClock& clock_;
  bool warned_ = false;
};

}  // namespace Vantora
