#pragma once
// The game's one seedable random source. The generator and the mapping to ranges are our own
// (not the standard library's distributions), so a seed gives the same draws on every platform.

#include <cstdint>

namespace cf {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { setSeed(seed); }
  void setSeed(std::uint64_t seed);

  /// An integer from `min` (included) to `max` (excluded); `min` when the range is empty.
  int range(int min, int max);
  /// A float from `min` to `max`, both included.
  float range(float min, float max);
  /// A float from 0 to 1, both included.
  float value();
  /// The raw next 64 bits.
  std::uint64_t next();

 private:
  std::uint64_t s_[4]{};
};

}  // namespace cf
