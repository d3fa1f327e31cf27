#pragma once
// The keys the publisher's package keeps in the persistent store. Their names are shared with
// the publisher's other games and its server, so they never change.

namespace Vantora::keys {

inline constexpr const char* kRetentionStamp = "retentionStamp";          // text: install stamp
inline constexpr const char* kLastAccessDate = "PREF_LAST_ACCESS_DATE";   // text, "new" if absent
inline constexpr const char* kCustomUserId = "PREF_IDCU";                 // text: 32 hex digits
inline constexpr const char* kTrackingEnabled = "PREF_TRACKING_ENABLED";  // int, 1 if absent

}  // namespace Vantora::keys
