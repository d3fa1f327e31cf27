#pragma once
// Every key the game keeps in the persistent store. The publisher's package keeps its own
// (services/saved_keys.h).

namespace cupfall::keys {

inline constexpr const char* kStageLevel = "BallStageLevel";  // int: zero-based stage number
inline constexpr const char* kClearZero = "ClearZero";        // int: 111 once first launch reported
inline constexpr const char* kCoinCount = "CoinCount";        // int: coin total
inline constexpr const char* kIsOnAudio = "IsOnAudio";        // int: 0 = sound on
inline constexpr const char* kIsOnHaptic = "IsOnHaptic";      // int: 0 = haptics on
inline constexpr const char* kBestScore = "BallBestScore";    // int
inline constexpr const char* kTotalScore = "BallTotalScore";  // int
inline constexpr const char* kPlayerRank = "BallPlayerRank";  // int: <= 0 reads as 16433

inline constexpr int kClearZeroDone = 111;

}  // namespace cupfall::keys
