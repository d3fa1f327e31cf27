#pragma once
// The game's tuning: physics, the goal's thresholds, the fill bar, the coins and the stage
// timings, read from the "tuning" section of the game scene. The section gives every field;
// a world whose scene has none (a test scene built by hand) plays with the defaults below.
//
//   "tuning": {"gravity": [0, -19.62, 0], "physicsStep": 0.02, "clearMinimum": 50, ...}

#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/data_value.h"

namespace cupfall {

/// A change of the goal bar's fill rate: from the ball that makes `fromBall` arrivals on.
struct FillRate {
  int fromBall = 0;   ///< arrivals, counting the ball the new rate first applies to
  float perBall = 0;  ///< share of the whole bar (0..1) each goal ball adds
};

struct Tuning {
  cf::Vec3 gravity{0, -19.62f, 0};  ///< gravity at every stage start, in m/s²
  float physicsStep = 0.02f;        ///< the fixed physics step, in seconds
  float heavyPhysicsStep = 0.03f;   ///< the step once a crowded goal cup has dropped, in seconds
  int heavyBallCount = 700;  ///< balls in play from which the goal's drop uses the heavy step
  float targetGravityScale = 1.8f;  ///< gravity factor when the goal cup reaches its target
  int clearMinimum = 50;            ///< arrivals a clear needs; fewer fail the stage
  int goalTarget = 150;             ///< arrivals at which the goal cup drops; one bar's first fill
  int burstMinimum = 300;           ///< arrivals from which the clear throws the balls out
  std::vector<FillRate> fillRates{{50, 0.0033333334f}, {200, 0.0022222223f}};  ///< later rates
  std::vector<int> coinArrivals{50, 150, 300};  ///< arrivals that each earn a coin, ascending
  int coinEveryAfter = 100;         ///< past the last of coinArrivals, a coin every this many
  float clearDelay = 2.0f;          ///< from the clear action to the clear screen, in seconds
  float clearCheckInterval = 0.3f;  ///< between looks for falling balls past the target, in s
  float retryButtonDelay = 1.0f;    ///< from a fail to the retry button, in seconds
  float nextButtonDelay = 1.5f;     ///< from the reward choice to the next button, in seconds

  /// The world's tuning: the scene's, else the defaults (made on first use).
  static const Tuning& of(cf::World& world);

  /// The goal bar's first fill rate, per ball: one part in goalTarget.
  float firstFillRate() const;
  /// The fill rate once `arrivals` balls are in, given the rate before that ball.
  float fillRateAt(int arrivals, float before) const;
  /// Whether the arrival that makes `arrivals` earns a coin.
  bool earnsCoin(int arrivals) const;
};

/// Reads and checks a "tuning" section; fails naming the file, the field and what was wrong.
Tuning readTuning(const cf::DataValue& section, cf::LoadContext& ctx);

/// The "tuning" section reader: keeps the tuning as the world's service and sets the world's
/// gravity and physics step to it.
void loadTuningSection(const cf::DataValue& section, cf::LoadContext& ctx);

}  // namespace cupfall
