#pragma once
// The benchmark scenes as plain data, built once through the physics world and once straight
// against ODE.
//
// (a) cup:  N balls dropped as a loose column into an open cup (floor 10 × 6, walls 120 high),
//           free in z, until they lie in a deep pile.
// (b) pegs: N balls locked in z falling through 40 static pegs and 30 trigger boxes that
//           count entries; a catcher below puts every ball that falls out back on top. The
//           balls fall in planes of 500 (z = 0, 1.25, …), so every plane is as busy at any N
//           and the cost per ball should not change with N. The planes stand one behind the
//           other, so at any height a ball has neighbours in every plane: a broad phase that
//           sorts along one axis pays for that.
// (c) relay pour: N balls locked in one z plane poured in bursts of kBurst into a cup 24 wide,
//           as a relay cup pours up to 500 at once: each burst lands on the pile of the ones
//           before it.
// (d) planar pile: N balls locked in one z plane poured a row of kPileRow at a time, every
//           kPileRowSteps steps at 8 m/s down (clear of the row before), into a cup 80 wide,
//           as the game's cups fill, until they lie in a pile (4000: about 50 rows deep).

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace cf::bench {

struct BoxLayout {
  Vec3 centre;
  Vec3 size;
  Quat rotation;
};

struct SceneLayout {
  std::vector<BoxLayout> solids;
  std::vector<BoxLayout> counters;  // trigger boxes counting entries
  bool hasCatcher = false;
  BoxLayout catcher;  // trigger box sending balls back to the top
  std::vector<Vec3> balls;
  float ballRadius = 0.5f;
  bool lockZ = false;
  bool poured = false;  // balls start in the pool and enter when the scene pours them
  Vec3 pourVelocity;    // m/s, what a poured ball enters with
};

SceneLayout cupScene(int balls);
SceneLayout pegScene(int balls);
SceneLayout relayScene(int balls);
SceneLayout pileScene(int balls);
/// The inside of the planar pile's cup: its floor is at y = 0, its walls at ±kPileHalfWidth.
inline constexpr float kPileHalfWidth = 40;
inline constexpr int kPileRow = 70;
inline constexpr int kPileRowSteps = 7;
/// Balls a relay pour lets go at once, and the steps between two bursts.
inline constexpr int kBurst = 50;
inline constexpr int kBurstSteps = 10;

/// Where the catcher puts its `count`-th ball back (x and y; z is the ball's plane), and the
/// velocity it gets, m/s.
Vec3 respawnPoint(std::uint32_t count, float z);
inline constexpr Vec3 kRespawnVelocity{0, -3, 0};
/// The fixed step every scene runs with, s.
inline constexpr float kStepSeconds = 0.02f;
/// Angular drag of every ball, 1/s (the rigid body's default).
inline constexpr float kBallAngularDrag = 0.05f;

}  // namespace cf::bench
