#pragma once
// Every key the game keeps in the persistent store.

namespace cupfall::keys {

inline constexpr const char* kStageLevel = "BallStageLevel";  // int: zero-based stage number
inline constexpr const char* kClearZero = "ClearZero";        // int: 111 once first launch reported
inline constexpr const char* kCoinCount = "CoinCount";        // int: coin total
inline constexpr const char* kIsOnAudio = "IsOnAudio";        // int: 0 = sound on
inline constexpr const char* kIsOnHaptic = "IsOnHaptic";      // int: 0 = haptics on
inline constexpr const char* kBestScore = "BallBestScore";    // int
inline constexpr const char* kTotalScore = "BallTotalScore";  // int
inline constexpr const char* kPlayerRank = "BallPlayerRank";  // int: <= 0 reads as 16433
inline constexpr const char* kRetentionStamp = "retentionStamp";          // text
inline constexpr const char* kLastAccessDate = "PREF_LAST_ACCESS_DATE";   // text, "new" if absent
inline constexpr const char* kCustomUserId = "PREF_IDCU";                 // text
inline constexpr const char* kTrackingEnabled = "PREF_TRACKING_ENABLED";  // int, 1 if absent

inline constexpr int kClearZeroDone = 111;

}  // namespace cupfall::keys
