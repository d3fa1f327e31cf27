// Bodies: axis locks, kinematic pushers, gravity and step changes, explosions, sleep and
// waking, and deep piles.

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"
#include "platform/core/tween.h"

namespace cf::test {
namespace {

class Bodies : public OnEverySolver {};

RigidBody& bodyOf(SceneObject& o) {
  return *o.getComponent<RigidBody>();
}

// A slope tilted about x falls away along z. Locked in z the ball treats it as a floor; with
// the lock lifted it rolls down the slope onto the ground.
TEST_P(Bodies, ZLockHoldsOnATiltedBoxAndLiftingItLetsTheBallSettleIn3D) {
  PhysicsScene s(solver());
  s.box("ground", {0, -0.5f, 0}, {40, 1, 40});
  s.box("slope", {0, 2, 0}, {4, 1, 4}, Quat::euler({25, 0, 0}));
  SceneObject& ball = s.ball("ball", {0, 5, 0.7f});
  RigidBody& body = bodyOf(ball);
  body.lockZ();
  body.setAngularDrag(1);

  s.steps(150);
  EXPECT_EQ(ball.position().z, 0.7f);
  // Resting on the slope's top face where it crosses z = 0.7.
  const float top = 2 + (1 - std::sin(25 * kDegToRad) * 0.7f) / std::cos(25 * kDegToRad);
  EXPECT_NEAR(ball.position().y, top, 0.05f);
  EXPECT_LT(body.velocity().length(), 0.05f);

  body.unlockAll();
  body.setDrag(1);
  s.steps(300);
  EXPECT_GT(std::fabs(ball.position().z - 0.7f), 1.5f);
  EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
  EXPECT_LT(body.velocity().length(), 0.2f);
}

// A box landing on its edge on a slope tilted about z tips over about z: a lock about z (or
// about every axis) holds it, a lock about x alone does not.
TEST_P(Bodies, RotationLocksStopTurningAboutTheLockedAxesOnly) {
  struct Case {
    AxisLock locks;
    bool tips;
  };
  for (const Case& c : {Case{AxisLock::None, true}, Case{AxisLock::RotationX, true},
                        Case{AxisLock::RotationZ, false}, Case{AxisLock::Rotation, false}}) {
    PhysicsScene s(solver());
    s.box("slope", {0, 0, 0}, {10, 1, 10}, Quat::euler({0, 0, 20}));
    SceneObject& crate = s.box("crate", {0, 3, 0}, {1, 1, 1}, Quat::euler({0, 0, 40}));
    crate.addComponent<RigidBody>().setLocks(c.locks);
    const Quat start = crate.rotation();
    s.steps(60);
    // The turn since the start about z, the axis the crate tips about.
    const Quat turn = crate.rotation() * start.inverse();
    const float aboutZ = std::fabs(2 * std::atan2(turn.z, turn.w)) * kRadToDeg;
    if (c.tips) {
      EXPECT_GT(aboutZ, 5) << "locks " << static_cast<int>(c.locks);
    } else {
      EXPECT_LT(aboutZ, 0.01f) << "locks " << static_cast<int>(c.locks);
    }
    if (holds(c.locks, AxisLock::Rotation)) {
      EXPECT_LT(angleBetween(start, crate.rotation()), 0.01f) << "locked about every axis";
    }
  }
}

TEST_P(Bodies, LockedBallsKeepTheirPlaneWhileColliding) {
  PhysicsScene s(solver());
  // Wide enough that no ball rolls off it within the 4 s.
  s.box("ground", {0, -0.5f, 0}, {200, 1, 40});
  s.box("peg", {0, 2, 0}, {1, 1, 3}, Quat::euler({20, 30, 45}));
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 8; ++i) {
    const float z = -1 + 0.25f * static_cast<float>(i);
    balls.push_back(&s.ball("b" + std::to_string(i),
                            {0.1f * static_cast<float>(i), 4.0f + static_cast<float>(i), z}));
    bodyOf(*balls.back()).lockZ();
  }
  s.steps(200);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(balls[static_cast<std::size_t>(i)]->position().z, -1 + 0.25f * static_cast<float>(i));
    EXPECT_GT(balls[static_cast<std::size_t>(i)]->position().y, 0.45f);
  }
}

// Two overlapping balls part whichever way one lies from the other, near a corner where a
// grid of ball-sized cells puts them in neighbouring cells.
TEST_P(Bodies, OverlappingBallsPartInEveryDirection) {
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dz = -1; dz <= 1; ++dz) {
        if (dx == 0 && dy == 0 && dz == 0) continue;
        PhysicsScene s(solver());
        s.physics.setGravity({});
        const Vec3 at{0.99f, 1.99f, 0.99f};
        const Vec3 away =
            Vec3{static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)}
                .normalized() *
            0.95f;
        SceneObject& a = s.ball("a", at);
        SceneObject& b = s.ball("b", at + away);
        s.steps(3);
        EXPECT_GT((b.position() - a.position()).length(), 0.955f)
            << "b at " << dx << ", " << dy << ", " << dz << " from a";
      }
    }
  }
}

// A ball landing on a ball on the ground, alone and with a ball and a box thousands of metres
// away: the solver keeps far-flung scenes in cells of another kind than close ones, and balls
// and shapes must meet in both.
TEST_P(Bodies, BallsAndShapesMeetWithOthersFarAway) {
  for (bool farAway : {false, true}) {
    PhysicsScene s(solver());
    s.box("ground", {0, -0.5f, 0}, {10, 1, 10});
    if (farAway) {
      s.box("far box", {0, -1e5f, 0}, {1, 1, 1});
      s.ball("far ball", {0, 1e5f, 0});
    }
    SceneObject& low = s.ball("low", {0, 0.5f, 0});
    SceneObject& high = s.ball("high", {0.05f, 2, 0});
    s.steps(30);
    EXPECT_NEAR(low.position().y, 0.5f, 0.02f) << (farAway ? "far" : "alone");
    EXPECT_GT((high.position() - low.position()).length(), 0.95f) << (farAway ? "far" : "alone");
  }
}

// A sleeping ball on the ground; a kinematic bar driven by a tween sweeps into it.
TEST_P(Bodies, KinematicBodyMovedByItsObjectPushesDynamicBalls) {
  PhysicsScene s(solver());
  s.box("ground", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& ball = s.ball("ball", {0, 0.5f, 0});
  SceneObject& bar = s.box("bar", {-3, 0.5f, 0}, {1, 1, 2});
  bar.addComponent<RigidBody>().setKinematic(true);
  s.steps(60);
  ASSERT_TRUE(bodyOf(ball).isSleeping());

  moveTo(bar, {3, 0.5f, 0}, 2.4f).setEase(Ease::Linear);  // 2.5 m/s
  float ahead = 1;
  for (int i = 0; i < 125; ++i) {
    s.steps(1);
    ahead = std::min(ahead, ball.position().x - bar.position().x);
  }
  EXPECT_EQ(bar.position(), (Vec3{3, 0.5f, 0})) << "kinematic bodies stay where their object is";
  EXPECT_GT(ball.position().x, 3.9f);
  EXPECT_GT(ahead, 0.9f) << "the ball was never inside the bar";
}

TEST_P(Bodies, KinematicBodyPutElsewhereByCodeJumpsOverWhatIsBetween) {
  PhysicsScene s(solver());
  s.box("ground", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& ball = s.ball("ball", {0, 0.5f, 0});
  SceneObject& bar = s.box("bar", {-3, 0.5f, 0}, {1, 1, 2});
  bar.addComponent<RigidBody>().setKinematic(true);
  s.steps(30);

  bar.setPosition({3, 0.5f, 0});  // 6 m in one step: a reset, not a push
  s.steps(30);
  EXPECT_NEAR(ball.position().x, 0, 1e-3f);
}

TEST_P(Bodies, GravityAndStepChangesActAtTheNextStep) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -10, 0});
  SceneObject& ball = s.ball("ball", {0, 100, 0});
  RigidBody& body = bodyOf(ball);
  s.steps(1);
  const float v0 = body.velocity().y;
  EXPECT_NEAR(v0, -0.2f, 1e-5f);

  s.physics.setGravity({0, -19.62f, 0});
  s.steps(1);
  EXPECT_NEAR(body.velocity().y - v0, -19.62f * 0.02f, 1e-5f);

  const float v1 = body.velocity().y;
  s.physics.setStepSeconds(0.03f);
  EXPECT_EQ(s.physics.stepSeconds(), 0.03f);
  s.steps(1);  // one frame of 0.03 s: one step
  EXPECT_NEAR(body.velocity().y - v1, -19.62f * 0.03f, 1e-5f);

  const Vec3 still = ball.position();
  s.world.setTimeScale(0);
  s.steps(5);
  EXPECT_EQ(ball.position(), still) << "no step at time scale 0";
}

TEST_P(Bodies, SleepingBodiesFeelAGravityChange) {
  PhysicsScene s(solver());
  s.box("ground", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& ball = s.ball("ball", {0, 0.5f, 0});
  s.steps(60);
  ASSERT_TRUE(bodyOf(ball).isSleeping());

  s.physics.setGravity({4, -9.81f, 0});
  s.steps(20);
  EXPECT_FALSE(bodyOf(ball).isSleeping());
  EXPECT_GT(ball.position().x, 0.1f);
}

struct BlastCase {
  const char* name;
  Vec3 at;
  float upwards;
  Vec3 velocity;  // after an impulse of 10 N·s at the origin with a 5 m reach, mass 1
};

void PrintTo(const BlastCase& c, std::ostream* os) {
  *os << c.name << ": ball at " << ::testing::PrintToString(c.at) << ", upwards " << c.upwards;
}

class Explosion : public OnEverySolverWith<BlastCase> {};

TEST_P(Explosion, PushesAwayWeakerWithDistanceAndLiftedByTheUpwardModifier) {
  const BlastCase& c = param();
  PhysicsScene s(solver());
  s.physics.setGravity({});
  SceneObject& ball = s.ball("ball", c.at);
  s.steps(1);

  bodyOf(ball).addExplosionForce(10, {0, 0, 0}, 5, c.upwards, ForceKind::Impulse);
  const Vec3 v = bodyOf(ball).velocity();
  EXPECT_NEAR(v.x, c.velocity.x, 1e-4f);
  EXPECT_NEAR(v.y, c.velocity.y, 1e-4f);
  EXPECT_NEAR(v.z, c.velocity.z, 1e-4f);
}

// |v| = 10 · (1 − d / 5) along the line from (0, −upwards, 0).
INSTANTIATE_TEST_SUITE_P(
    Bodies, Explosion,
    ::testing::Combine(
        everySolver(),
        ::testing::Values(BlastCase{"Near", {1, 0, 0}, 0, {8, 0, 0}},
                          BlastCase{"Farther", {2, 0, 0}, 0, {6, 0, 0}},
                          BlastCase{"AlongZ", {0, 0, -4}, 0, {0, 0, -2}},
                          BlastCase{"BeyondTheReach", {6, 0, 0}, 0, {0, 0, 0}},
                          BlastCase{"LiftedByTheUpwardModifier",
                                    {2, 0, 0},
                                    2,
                                    {6 * 0.70710678f, 6 * 0.70710678f, 0}},
                          BlastCase{"AboveWithTheUpwardModifier", {0, 3, 0}, 1, {0, 4, 0}})),
    [](const auto& info) { return caseName(info); });

TEST_P(Bodies, ExplosionAsAForceActsThroughTheNextStep) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  SceneObject& ball = s.ball("ball", {2, 0, 0});
  bodyOf(ball).setMass(2);
  bodyOf(ball).addExplosionForce(10, {0, 0, 0}, 5, 0);
  EXPECT_EQ(bodyOf(ball).velocity(), Vec3{});
  s.steps(1);
  EXPECT_NEAR(bodyOf(ball).velocity().x, 6 * 0.02f / 2, 1e-5f);
  s.steps(1);
  EXPECT_NEAR(bodyOf(ball).velocity().x, 6 * 0.02f / 2, 1e-5f) << "a force lasts one step";
}

struct SupportCase {
  const char* name;
  std::function<void(PhysicsScene&, SceneObject& shelf)> act;
};

void PrintTo(const SupportCase& c, std::ostream* os) {
  *os << c.name;
}

class LosingSupport : public OnEverySolverWith<SupportCase> {};

// Nothing may stay asleep in mid-air once what it lay on is gone.
TEST_P(LosingSupport, WakesTheBallsOnIt) {
  PhysicsScene s(solver());
  s.box("ground", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& shelf = s.box("shelf", {0, 2, 0}, {3, 0.2f, 3});
  SceneObject& ball = s.ball("ball", {0, 2.6f, 0});
  SceneObject& onBall = s.ball("onBall", {0, 3.6f, 0});
  s.steps(100);
  ASSERT_TRUE(bodyOf(ball).isSleeping());
  ASSERT_TRUE(bodyOf(onBall).isSleeping());

  param().act(s, shelf);
  s.steps(60);
  EXPECT_LT(ball.position().y, 1.0f);
  EXPECT_LT(onBall.position().y, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, LosingSupport,
    ::testing::Combine(everySolver(),
                       ::testing::Values(
                           SupportCase{"ShelfColliderDisabled",
                                       [](PhysicsScene&, SceneObject& shelf) {
                                         shelf.getComponent<BoxCollider>()->setEnabled(false);
                                       }},
                           SupportCase{
                               "ShelfDeactivated",
                               [](PhysicsScene&, SceneObject& shelf) { shelf.setActive(false); }},
                           SupportCase{"ShelfMovedDownByCode",
                                       [](PhysicsScene&, SceneObject& shelf) {
                                         shelf.setPosition({0, 0.2f, 0});
                                       }},
                           SupportCase{"ShelfMovedAwayByCode",
                                       [](PhysicsScene&, SceneObject& shelf) {
                                         shelf.setPosition({9, 2, 0});
                                       }},
                           SupportCase{"ShelfLayerStopsColliding",
                                       [](PhysicsScene& s, SceneObject& shelf) {
                                         shelf.setLayer(4);
                                         s.physics.setLayersCollide(4, 13, false);
                                       }},
                           SupportCase{"ShelfBecomesDynamic",
                                       [](PhysicsScene&, SceneObject& shelf) {
                                         shelf.addComponent<RigidBody>().setMass(5);
                                       }})),
    [](const auto& info) { return caseName(info); });

// A sleeping row of touching balls, and one ball asleep apart from it. A ball dropped gently
// onto the end of the row wakes the row, too slow to set it moving; the ball apart sleeps on,
// and once the dropped ball rests, everything sleeps again.
TEST_P(Bodies, BallLandingOnASleepingRowWakesTheRowAndSleepsWithIt) {
  PhysicsScene s(solver());
  s.box("ground", {0, -0.5f, 0}, {40, 1, 40});
  std::vector<SceneObject*> row;
  for (int i = 0; i < 5; ++i)
    row.push_back(&s.ball("row" + std::to_string(i), {static_cast<float>(i), 0.5f, 0}));
  SceneObject& apart = s.ball("apart", {8, 0.5f, 0});
  s.steps(100);
  for (SceneObject* b : row)
    ASSERT_TRUE(bodyOf(*b).isSleeping()) << b->name();
  ASSERT_TRUE(bodyOf(apart).isSleeping());

  SceneObject& dropped = s.ball("dropped", {0, 1.6f, 0});
  int steps = 0;
  while (bodyOf(*row[0]).isSleeping() && steps < 50) {
    s.steps(1);
    ++steps;
  }
  ASSERT_FALSE(bodyOf(*row[0]).isSleeping()) << "the dropped ball never woke the row's end";
  // The general solver sends a body that stayed idle back to sleep after every step, though
  // it took part in it; this one keeps the touching group awake until all of it is idle.
  if (solver() == SolverKind::Ball) {
    for (SceneObject* b : row)
      EXPECT_FALSE(bodyOf(*b).isSleeping()) << b->name() << " still asleep when the row's end woke";
  }
  EXPECT_TRUE(bodyOf(apart).isSleeping());

  s.steps(150);
  EXPECT_GT(dropped.position().y, 1.2f) << "it rests on the row's end";
  for (SceneObject* b : row)
    EXPECT_TRUE(bodyOf(*b).isSleeping()) << b->name();
  EXPECT_TRUE(bodyOf(dropped).isSleeping());
}

// A box lying edge down across a box lying edge up: no corner of either is inside the other,
// and the crossing edges alone must hold it up.
TEST_P(Bodies, BoxesCrossingEdgeToEdgeHoldEachOther) {
  PhysicsScene s(solver());
  s.box("ridge", {0, 0, 0}, {6, 1, 1}, Quat::euler({45, 0, 0}));
  SceneObject& piece = s.box("piece", {0, 1.45f, 0}, {1, 1, 6}, Quat::euler({0, 0, 45}));
  piece.addComponent<RigidBody>();
  s.steps(15);
  // Falling freely it would be 0.44 m lower; resting, its centre stands 1.41 m up.
  EXPECT_GT(piece.position().y, 1.3f);
}

// A cup just wide enough for a deep column of balls: none may be squeezed out through the
// walls or the floor.
TEST_P(Bodies, DeepPileStaysInItsCup) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {6, 1, 6});
  s.box("left", {-2.5f, 15, 0}, {1, 30, 6});
  s.box("right", {2.5f, 15, 0}, {1, 30, 6});
  s.box("front", {0, 15, -2.5f}, {6, 30, 1});
  s.box("back", {0, 15, 2.5f}, {6, 30, 1});
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 300; ++i) {
    const float x = -1.5f + static_cast<float>(i % 4) + 0.01f * static_cast<float>(i % 7);
    const float z = -1.5f + static_cast<float>((i / 4) % 4) - 0.01f * static_cast<float>(i % 5);
    balls.push_back(
        &s.ball("b" + std::to_string(i), {x, 1 + 1.05f * static_cast<float>(i / 16), z}));
  }
  s.steps(400);
  for (SceneObject* b : balls) {
    const Vec3 p = b->position();
    ASSERT_TRUE(std::fabs(p.x) < 2 && std::fabs(p.z) < 2 && p.y > 0.3f)
        << b->name() << " at " << p.x << ", " << p.y << ", " << p.z;
  }
}

// Two worlds stepped in turn from the same start end bit for bit alike.
TEST_P(Bodies, SameInputsGiveTheSameResults) {
  PhysicsScene a(solver()), b(solver());
  std::vector<SceneObject*> ballsA, ballsB;
  for (PhysicsScene* s : {&a, &b}) {
    s->box("floor", {0, -0.5f, 0}, {10, 1, 10});
    s->box("peg", {0.2f, 2, 0}, {1, 1, 1}, Quat::euler({10, 20, 30}));
    auto& balls = s == &a ? ballsA : ballsB;
    for (int i = 0; i < 40; ++i) {
      balls.push_back(
          &s->ball("b", {0.1f * static_cast<float>(i % 5), 4 + 0.6f * static_cast<float>(i),
                         0.05f * static_cast<float>(i % 3)}));
    }
  }
  for (int i = 0; i < 150; ++i) {
    a.steps(1);
    b.steps(1);
  }
  for (std::size_t i = 0; i < ballsA.size(); ++i) {
    EXPECT_EQ(ballsA[i]->position(), ballsB[i]->position());
    EXPECT_EQ(ballsA[i]->rotation(), ballsB[i]->rotation());
  }
}

// The launch cup's set: eight balls placed overlapping in a cup, turned upside down and let go.
// They part and fall out; none is thrown, as the impulses that pushed the overlaps apart in
// one step would throw them if they acted again in the next.
TEST_P(Bodies, AnOverlappingSetLetGoIsNotThrownApart) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -19.62f, 0});
  const Quat upsideDown = Quat::euler({0, 0, 180});
  SceneObject& cup = s.world.create("cup");
  cup.setPositionAndRotation({0, 10, 0}, upsideDown);
  for (auto [at, size] : {std::pair{Vec3{0, -1.05f, 0}, Vec3{2.6f, 0.3f, 2}},
                          std::pair{Vec3{-1.3f, 0.4f, 0}, Vec3{0.3f, 2.6f, 2}},
                          std::pair{Vec3{1.3f, 0.4f, 0}, Vec3{0.3f, 2.6f, 2}}}) {
    s.box("wall", {0, 0, 0}, size).setParent(&cup, false);
    cup.children().back()->setLocalPosition(at);
  }
  const Vec3 placed[] = {{0.4f, -0.5f, 0},  {-0.32f, -0.42f, 0}, {0.46f, 0.21f, 0},
                         {-0.49f, 0.3f, 0}, {0, 0.8f, 0},        {0.68f, 1, 0},
                         {-0.65f, 1.1f, 0}, {0, 1.5f, 0}};
  std::vector<RigidBody*> balls;
  for (const Vec3& p : placed) {
    SceneObject& ball = s.ball("ball", cup.transformPoint(p));
    balls.push_back(ball.getComponent<RigidBody>());
    balls.back()->lockZ();
  }
  float fastest = 0;
  for (int step = 1; step <= 25; ++step) {
    s.steps(1);
    const float falling = 19.62f * 0.02f * static_cast<float>(step);
    for (RigidBody* b : balls)
      fastest = std::max(fastest, b->velocity().length() - falling);
  }
  // Beyond falling: about 8 m/s on ODE and 10 on the ball solver; impulses acting twice
  // threw one at 14.
  EXPECT_LT(fastest, 11.0f);
}

INSTANTIATE_TEST_SUITE_P(EverySolver, Bodies, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
