// Piles of balls held in one plane, as the game's courses hold them: a deep one comes to rest
// and falls asleep as one, a sleeping one keeps its trigger zone's calls right, and a ball
// landing on it wakes it.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

RigidBody& bodyOf(SceneObject& o) {
  return *o.getComponent<RigidBody>();
}

/// A cup `perRow` balls wide inside (its floor's top at y = 0) and balls held in the plane
/// z = 0 poured into it a row at a time, every other row shifted by half a ball, each row
/// let go 5 steps after the one before from `drop` m up.
class PouredPile {
 public:
  PouredPile(PhysicsScene& s, int rows, int perRow, float drop) {
    const float half = 0.55f * static_cast<float>(perRow) + 0.3f;
    s.box("floor", {0, -0.5f, 0}, {2 * half + 2, 1, 2});
    s.box("left", {-half - 0.5f, 30, 0}, {1, 60, 2});
    s.box("right", {half + 0.5f, 30, 0}, {1, 60, 2});
    for (int row = 0; row < rows; ++row) {
      const float shift = row % 2 ? 0.2f : -0.2f;
      for (int i = 0; i < perRow; ++i) {
        const float x = -half + 0.8f + shift + 1.1f * static_cast<float>(i);
        SceneObject& b = s.ball("ball" + std::to_string(balls.size()), {x, drop, 0});
        bodyOf(b).lockZ();
        balls.push_back(&b);
      }
      s.steps(5);
    }
  }

  /// The rms speed of the balls, m/s.
  float rmsSpeed() const {
    float sum = 0;
    for (SceneObject* b : balls) {
      const Vec3 v = bodyOf(*b).velocity();
      sum += dot(v, v);
    }
    return std::sqrt(sum / static_cast<float>(balls.size()));
  }
  int asleep() const {
    int n = 0;
    for (SceneObject* b : balls)
      n += bodyOf(*b).isSleeping();
    return n;
  }

  std::vector<SceneObject*> balls;
};

class PlanarPile : public OnEverySolver {};

// Forty rows of ten, let go a row every 0.1 s: the ball solver's pile once kept bouncing for
// ever, its bottom row as fast as its top, and never slept (30 s on, it still moved).
TEST(PlanarPileAtRest, ADeepPileComesToRestAndSleepsAsOne) {
  PhysicsScene s(SolverKind::Ball);
  PouredPile pile(s, 40, 10, 50);
  const int all = static_cast<int>(pile.balls.size());
  float slowest = 1e9f;
  for (int i = 0; i < 500 && pile.asleep() < all; ++i) {
    slowest = std::min(slowest, pile.rmsSpeed());
    s.steps(1);
  }
  EXPECT_EQ(pile.asleep(), all) << "the pile still moves 10 s after the last row was let go, rms "
                                << slowest << " m/s at its stillest";
  for (SceneObject* b : pile.balls) {
    EXPECT_GT(b->position().y, 0.4f) << b->name() << " sank into the floor";
    EXPECT_LT(std::fabs(b->position().x), 6.5f) << b->name() << " left the cup";
  }
}

// A sleeping row of balls on the floor of a trigger zone: each ball entered once and stays,
// asleep or not; a ball that leaves the simulation exits; a ball dropped on the row wakes the
// ball it lands on without a ball of the row leaving or entering again.
TEST_P(PlanarPile, ASleepingRowKeepsItsZoneCallsAndWakesWhenABallLands) {
  PhysicsScene s(solver());
  std::vector<std::string> log;
  s.trigger("zone", {0, 2, 0}, {12, 4, 2}).addComponent<TriggerLog>(&log);
  PouredPile pile(s, 1, 5, 1);
  for (int i = 0; i < 300 && pile.asleep() < static_cast<int>(pile.balls.size()); ++i)
    s.steps(1);
  ASSERT_EQ(pile.asleep(), static_cast<int>(pile.balls.size())) << "the row never slept";

  log.clear();
  s.steps(10);
  std::map<std::string, int> stays;
  for (const std::string& line : log)
    ++stays[line];
  EXPECT_EQ(stays.size(), pile.balls.size()) << "only stays, one a step for each ball";
  for (const auto& [line, count] : stays) {
    EXPECT_EQ(count, 10) << line;
    EXPECT_EQ(line.rfind("zone stay ball", 0), 0u) << line;
  }

  log.clear();
  SceneObject& gone = *pile.balls.front();
  gone.setActive(false);
  s.steps(1);
  EXPECT_NE(std::find(log.begin(), log.end(), "zone exit (gone) " + gone.name()), log.end());

  SceneObject& dropped = s.ball("dropped", {pile.balls[2]->position().x + 0.3f, 3, 0});
  bodyOf(dropped).lockZ();
  int woke = 0;
  log.clear();
  for (int i = 0; i < 60; ++i) {
    s.steps(1);
    for (std::size_t k = 1; k < pile.balls.size(); ++k)
      woke = std::max(woke, static_cast<int>(!bodyOf(*pile.balls[k]).isSleeping()));
  }
  EXPECT_EQ(woke, 1) << "the ball landing on the row woke none of it";
  for (const std::string& line : log) {
    const bool aboutDropped = line.find("dropped") != std::string::npos;
    EXPECT_TRUE(aboutDropped || line.rfind("zone stay ", 0) == 0) << line;
  }
  EXPECT_NE(std::find(log.begin(), log.end(), "zone enter dropped"), log.end());
}

INSTANTIATE_TEST_SUITE_P(EverySolver, PlanarPile, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
