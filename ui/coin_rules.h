#pragma once
// How many coins a stage earns from the balls its goal cup counted, by the tuning's coin
// thresholds (one coin at 50, 150 and 300 arrivals and one more at every further hundred, as
// the game is tuned). Tuning::earnsCoin says whether one arrival earns one.

#include "model/tuning.h"

namespace cupfall {

/// Coins earned by a stage whose goal cup counted `arrivals` balls.
int coinsForArrivals(const Tuning& tuning, int arrivals);

}  // namespace cupfall
