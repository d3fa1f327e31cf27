#include "bench_scenes.h"

#include <algorithm>

namespace cf::bench {
namespace {

// A small deterministic jitter so that balls do not stack in perfect columns.
float jitter(std::uint32_t i) {
  i = i * 2654435761u + 12345u;
  return (static_cast<float>((i >> 8) % 1000) / 1000.0f - 0.5f) * 0.08f;
}

constexpr int kBallsPerPlane = 500;
constexpr float kPlaneSpacing = 1.25f;

}  // namespace

SceneLayout cupScene(int balls) {
  SceneLayout s;
  const float height = 120;
  s.solids.push_back({{0, -0.5f, 0}, {12, 1, 8}, {}});
  s.solids.push_back({{-5.5f, height / 2, 0}, {1, height, 8}, {}});
  s.solids.push_back({{5.5f, height / 2, 0}, {1, height, 8}, {}});
  s.solids.push_back({{0, height / 2, -3.5f}, {12, height, 1}, {}});
  s.solids.push_back({{0, height / 2, 3.5f}, {12, height, 1}, {}});
  // 9 × 5 per layer, 1.1 m apart.
  for (int i = 0; i < balls; ++i) {
    const int layer = i / 45, inLayer = i % 45;
    const auto u = static_cast<std::uint32_t>(i);
    s.balls.push_back({-4.4f + 1.1f * static_cast<float>(inLayer % 9) + jitter(u),
                       0.6f + 1.1f * static_cast<float>(layer),
                       -2.2f + 1.1f * static_cast<float>(inLayer / 9) + jitter(u + 7)});
  }
  return s;
}

SceneLayout pegScene(int balls) {
  SceneLayout s;
  const int planes = std::max(1, (balls + kBallsPerPlane - 1) / kBallsPerPlane);
  const float depth = static_cast<float>(planes) * kPlaneSpacing + 1;
  const float midZ = static_cast<float>(planes - 1) * kPlaneSpacing / 2;
  s.lockZ = true;
  // Side walls.
  s.solids.push_back({{-10.5f, 35, midZ}, {1, 80, depth}, {}});
  s.solids.push_back({{10.5f, 35, midZ}, {1, 80, depth}, {}});
  // 8 rows of 5 diamond pegs, 4 m apart, every other row shifted by half a gap (its last peg
  // half in the wall).
  const Quat diamond = Quat::euler({0, 0, 45});
  for (int row = 0; row < 8; ++row) {
    const float shift = row % 2 ? 2.0f : 0.0f;
    for (int col = 0; col < 5; ++col) {
      s.solids.push_back(
          {{-8 + 4.0f * static_cast<float>(col) + shift, 5 + 4.0f * static_cast<float>(row), midZ},
           {1, 1, depth},
           diamond});
    }
  }
  // 6 rows of 5 counting boxes between the peg rows.
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 5; ++col) {
      s.counters.push_back(
          {{-8 + 4.0f * static_cast<float>(col), 7 + 4.0f * static_cast<float>(row), midZ},
           {3, 0.5f, depth},
           {}});
    }
  }
  s.hasCatcher = true;
  s.catcher = {{0, -3, midZ}, {22, 2, depth}, {}};
  // Each plane: 13 columns, 1.5 m apart, from 40 m up.
  for (int i = 0; i < balls; ++i) {
    const int plane = i / kBallsPerPlane, inPlane = i % kBallsPerPlane;
    const auto u = static_cast<std::uint32_t>(i);
    s.balls.push_back({-9 + 1.5f * static_cast<float>(inPlane % 13) + 2 * jitter(u),
                       40 + 1.5f * static_cast<float>(inPlane / 13),
                       kPlaneSpacing * static_cast<float>(plane)});
  }
  return s;
}

SceneLayout relayScene(int balls) {
  SceneLayout s;
  s.lockZ = true;
  s.poured = true;
  s.solids.push_back({{0, -0.5f, 0}, {26, 1, 2}, {}});
  s.solids.push_back({{-12.5f, 25, 0}, {1, 50, 2}, {}});
  s.solids.push_back({{12.5f, 25, 0}, {1, 50, 2}, {}});
  // Each burst: 10 columns by 5 rows, 1.05 m apart, 30 m up (500 balls pile about 18 m
  // high), with a little sideways jitter.
  for (int i = 0; i < balls; ++i) {
    const int inBurst = i % kBurst;
    const auto u = static_cast<std::uint32_t>(i);
    s.balls.push_back({-4.7f + 1.05f * static_cast<float>(inBurst % 10) + jitter(u),
                       30 + 1.05f * static_cast<float>(inBurst / 10), 0});
  }
  return s;
}

SceneLayout pileScene(int balls) {
  SceneLayout s;
  s.lockZ = true;
  s.poured = true;
  s.pourVelocity = {0, -8, 0};
  const float height = 100, wall = kPileHalfWidth + 0.5f;
  s.solids.push_back({{0, -0.5f, 0}, {2 * wall + 1, 1, 2}, {}});
  s.solids.push_back({{-wall, height / 2, 0}, {1, height, 2}, {}});
  s.solids.push_back({{wall, height / 2, 0}, {1, height, 2}, {}});
  // Rows of kPileRow, 1.1 m apart, every other one shifted by half that, let go 5 m above
  // where the pile will end (about 80 balls a metre of height).
  const float drop = static_cast<float>(balls) / 80 + 5;
  for (int i = 0; i < balls; ++i) {
    const int row = i / kPileRow, inRow = i % kPileRow;
    const auto u = static_cast<std::uint32_t>(i);
    const float shift = row % 2 ? 0.55f : 0;
    s.balls.push_back({-38.2f + shift + 1.1f * static_cast<float>(inRow) + jitter(u), drop, 0});
  }
  return s;
}

Vec3 respawnPoint(std::uint32_t count, float z) {
  return {-9 + static_cast<float>((count * 7u) % 19u), 45 + 1.2f * static_cast<float>(count % 5u),
          z};
}

}  // namespace cf::bench
