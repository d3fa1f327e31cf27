#pragma once
// How many coins a stage earns from the balls its goal cup counted: one at 50, 150 and 300
// arrivals, and one more at every further hundred (400, 500, ...).

namespace cupfall {

/// True when the goal count reaching `arrivals` earns a coin.
bool earnsCoinAt(int arrivals);
/// Coins earned by a stage whose goal cup counted `arrivals` balls.
int coinsForArrivals(int arrivals);

}  // namespace cupfall
