// Trigger calls: the sequences a passing ball makes, what leaving the simulation sends, and
// counts kept by enter / exit staying true while balls are deactivated.

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

class Triggers : public OnEverySolver {};

using Lines = std::vector<std::string>;

TEST_P(Triggers, BallPassingThroughGivesEnterStaysExitOnBothObjects) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  Lines gateLog, ballLog;
  s.trigger("gate", {0, 0, 0}, {1, 1, 1}).addComponent<TriggerLog>(&gateLog);
  SceneObject& ball = s.ball("ball", {-3, 0, 0});
  ball.addComponent<TriggerLog>(&ballLog);
  ball.getComponent<RigidBody>()->setVelocity({5, 0, 0});  // 0.1 m per step

  s.steps(60);

  // Overlapping while the centre is within 1 m of the gate's: about 20 steps.
  const Lines gate = squeeze(gateLog), seenByBall = squeeze(ballLog);
  ASSERT_EQ(gate.size(), 3u) << ::testing::PrintToString(gate);
  EXPECT_EQ(gate[0], "gate enter ball");
  EXPECT_EQ(gate[2], "gate exit ball");
  const int stays = std::stoi(gate[1].substr(gate[1].rfind('x') + 1));
  EXPECT_EQ(gate[1].substr(0, gate[1].rfind(' ')), "gate stay ball");
  EXPECT_GE(stays, 18);
  EXPECT_LE(stays, 21);
  EXPECT_EQ(seenByBall, (Lines{"ball enter gate", "ball stay gate x" + std::to_string(stays),
                               "ball exit gate"}));
}

struct LeaveCase {
  const char* name;
  std::function<void(SceneObject& ball, SceneObject& gate)> act;
  Lines gateAfter;  // the gate's calls in the three steps after `act`
  Lines ballAfter;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
  *os << c.name;
}

class LeavingTheSimulation : public OnEverySolverWith<LeaveCase> {};

TEST_P(LeavingTheSimulation, InsideATrigger) {
  const LeaveCase& c = param();
  PhysicsScene s(solver());
  s.physics.setGravity({});
  Lines gateLog, ballLog;
  SceneObject& gate = s.trigger("gate", {0, 0, 0}, {2, 2, 2});
  gate.addComponent<TriggerLog>(&gateLog);
  SceneObject& ball = s.ball("ball", {0, 0, 0});
  ball.addComponent<TriggerLog>(&ballLog);
  s.steps(3);
  ASSERT_EQ(squeeze(gateLog), (Lines{"gate enter ball", "gate stay ball x2"}));
  gateLog.clear();
  ballLog.clear();

  c.act(ball, gate);
  s.steps(3);

  EXPECT_EQ(squeeze(gateLog), c.gateAfter);
  EXPECT_EQ(squeeze(ballLog), c.ballAfter);
}

INSTANTIATE_TEST_SUITE_P(Triggers, LeavingTheSimulation,
                         ::testing::Combine(
                             everySolver(),
                             ::testing::Values(
                                 LeaveCase{"BallDeactivated",
                                           [](SceneObject& b, SceneObject&) { b.setActive(false); },
                                           {"gate exit (gone) ball"},
                                           {}},
                                 LeaveCase{"BallColliderDisabled",
                                           [](SceneObject& b, SceneObject&) {
                                             b.getComponent<SphereCollider>()->setEnabled(false);
                                           },
                                           {"gate exit (gone) ball"},
                                           {}},
                                 LeaveCase{"BallDeactivatedAndBackInPlace",
                                           [](SceneObject& b, SceneObject&) {
                                             b.setActive(false);
                                             b.setActive(true);
                                           },
                                           {"gate exit ball", "gate enter ball",
                                            "gate stay ball x2"},
                                           {"ball enter gate", "ball stay gate x2"}},
                                 LeaveCase{"BallMovedOutAndDeactivated",
                                           [](SceneObject& b, SceneObject&) {
                                             b.setPosition({10, 0, 0});
                                             b.setActive(false);
                                           },
                                           {"gate exit (gone) ball"},
                                           {}},
                                 LeaveCase{"TriggerDeactivated",
                                           [](SceneObject&, SceneObject& g) { g.setActive(false); },
                                           {},
                                           {}},
                                 LeaveCase{"TriggerColliderDisabled",
                                           [](SceneObject&, SceneObject& g) {
                                             g.getComponent<BoxCollider>()->setEnabled(false);
                                           },
                                           {},
                                           {}})),
                         [](const auto& info) { return caseName(info); });

/// Counts balls the way a count wall does: +1 on enter, −1 on exit.
class Tally : public ComponentOf<Tally> {
 public:
  int count = 0;
  void OnTriggerEnter(Collider& other) override { count += other.object().hasTag("Ball"); }
  void OnTriggerExit(Collider& other) override { count -= other.object().hasTag("Ball"); }
};

/// Takes every second ball that enters out of play at once, as a catcher does.
class Catcher : public ComponentOf<Catcher> {
 public:
  int seen = 0;
  void OnTriggerEnter(Collider& other) override {
    if (++seen % 2 == 0) other.object().setActive(false);
  }
};

// Two overlapping volumes over a cup floor: one takes balls out of play from its enter call,
// the other keeps a tally; game code also deactivates and reactivates balls lying inside. The
// tally must always equal the balls really inside.
TEST_P(Triggers, EnterExitTallyMatchesBallsInsideWhileBallsAreTakenOut) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {8, 1, 8});
  SceneObject& catcher = s.trigger("catcher", {0, 1, 0}, {6, 2, 6});
  catcher.addComponent<Catcher>();
  SceneObject& counted = s.trigger("counted", {0, 1, 0}, {6, 2, 6});
  Tally& tally = counted.addComponent<Tally>();
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 24; ++i) {
    balls.push_back(&s.ball("b" + std::to_string(i),
                            {-2.5f + (i % 6), 3.0f + static_cast<float>(i / 6), 0.3f * (i % 3)}));
  }
  // The calls of a step describe the overlaps at its start, so the balls inside are counted
  // just before it; those a callback took out of play during the step must not be in the tally.
  std::vector<Collider*> inside;
  auto ballsInside = [&] {
    s.physics.overlapBox({0, 1, 0}, {3, 1, 3}, layerBit(13), inside, TriggerQuery::Ignore);
  };
  auto stillInPlay = [&] {
    return static_cast<int>(
        std::count_if(inside.begin(), inside.end(), [](Collider* c) { return c->inSimulation(); }));
  };

  for (int frame = 0; frame < 150; ++frame) {
    ballsInside();
    s.steps(1);
    EXPECT_EQ(tally.count, stillInPlay()) << "frame " << frame;
    if (frame == 80 || frame == 100) {
      for (int i = 0; i < 24; i += 5)
        balls[static_cast<std::size_t>(i)]->setActive(false);
    }
    if (frame == 90) balls[1]->setActive(true);
    if (frame == 120) {
      for (SceneObject* b : balls)
        b->setActive(true);
    }
  }
  EXPECT_GT(tally.count, 0);
  EXPECT_GT(catcher.getComponent<Catcher>()->seen, 6);
}

TEST_P(Triggers, SleepingBallInsideStaysInside) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {8, 1, 8});
  Lines log;
  s.trigger("zone", {0, 0.5f, 0}, {4, 1, 4}).addComponent<TriggerLog>(&log);
  SceneObject& ball = s.ball("ball", {0, 0.6f, 0});

  s.steps(150);

  EXPECT_TRUE(ball.getComponent<RigidBody>()->isSleeping());
  EXPECT_EQ(squeeze(log), (Lines{"zone enter ball", "zone stay ball x149"}));
}

TEST_P(Triggers, SeeOnlyLayersTheirLayerCollidesWith) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  s.physics.setLayersCollide(5, 13, false);
  Lines log;
  SceneObject& zone = s.trigger("zone", {0, 0, 0}, {2, 2, 2});
  zone.setLayer(5);
  zone.addComponent<TriggerLog>(&log);
  SceneObject& ball = s.ball("ball", {0, 0, 0});

  s.steps(2);
  EXPECT_TRUE(log.empty());
  ball.setLayer(10);  // a layer that layer 5 sees
  s.steps(2);
  ball.setLayer(13);
  s.steps(2);
  EXPECT_EQ(squeeze(log), (Lines{"zone enter ball", "zone stay ball", "zone exit ball"}));
}

INSTANTIATE_TEST_SUITE_P(EverySolver, Triggers, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
