#include "ui/coin_rules.h"

namespace cupfall {

bool earnsCoinAt(int arrivals) {
  return arrivals == 50 || arrivals == 150 || arrivals == 300 ||
         (arrivals > 300 && arrivals % 100 == 0);
}

int coinsForArrivals(int arrivals) {
  if (arrivals < 50) return 0;
  if (arrivals < 150) return 1;
  if (arrivals < 300) return 2;
  return 3 + (arrivals - 300) / 100;
}

}  // namespace cupfall
