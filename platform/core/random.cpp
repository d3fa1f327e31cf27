/*
 * Generates 64-bit draws from four words of state, which setSeed fills from one seed. The range
 * functions and value all draw through next, so adding or removing a call shifts every later
 * result for that seed. An empty integer range uses no draw, and a rejected draw uses an extra
 * one.
 */
#include "platform/core/random.h"

namespace cf {

namespace {
std::uint64_t splitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::setSeed(std::uint64_t seed) {
  for (auto& s : s_)
    s = splitMix(seed);
}

// xoshiro256**
std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  // Widened before subtracting, since INT_MAX - INT_MIN would overflow int.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do {
    r = next();
  } while (r >= limit);
  // For range(-2, 3) the span is 5, so a draw of 12 leaves 2 and returns 0.
  return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float Random::value() {
  // 24 bits give every float step in [0, 1]; dividing by 2^24 - 1 makes 1 reachable.
  return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float min, float max) {
  return min + (max - min) * value();
}

}  // namespace cf
