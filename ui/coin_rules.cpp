/*
 * Converts a goal cup's arrival count into coins: one per threshold reached, then one per full
 * step beyond the last threshold.
 */
#include "ui/coin_rules.h"

#include <algorithm>

namespace cupfall {

int coinsForArrivals(const Tuning& tuning, int arrivals) {
  const auto& at = tuning.coinArrivals;
  int coins = static_cast<int>(
      std::count_if(at.begin(), at.end(), [arrivals](int n) { return n <= arrivals; }));
  // The last entry is taken as the highest, so the list must ascend. With thresholds 50, 150, 300
  // and a step of 100, 520 arrivals give 3 + 220 / 100 = 5 coins.
  const int last = at.empty() ? 0 : at.back();
  if (arrivals > last && tuning.coinEveryAfter > 0)
    coins += (arrivals - last) / tuning.coinEveryAfter;
  return coins;
}

}  // namespace cupfall
