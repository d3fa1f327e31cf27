#pragma once
// Saved values the game cannot use are replaced before anything reads them: a stage number
// below 0 would lay out no bricks and fail every attempt, a negative score or a rank past the
// first one shown makes no sense on the ranking board, and a number near the 32-bit limit
// overflows the moment the game adds to it.

#include "platform/storage/key_value_store.h"

namespace cupfall {

/// The highest zero-based stage number the game keeps; the next stage stays here.
inline constexpr int kMaxStageLevel = 999999;
/// The largest coin total; payouts past it are not added.
inline constexpr int kMaxCoinCount = 1000000000;
/// The rank a player starts at; the ranking only climbs from there, towards 1.
inline constexpr int kStartRank = 16433;
/// The largest best and total score; a clear past it adds nothing more.
inline constexpr int kMaxScore = 2147483647;

/// Puts every saved number the game reads back into its range (a negative count to 0, a
/// too large one to its maximum, a rank outside 1..kStartRank to kStartRank, an on/off switch
/// that is neither 0 nor 1 to 1), logging a warning for each value replaced.
void checkSavedState(cf::KeyValueStore& store);

}  // namespace cupfall
