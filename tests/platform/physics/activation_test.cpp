// Entering and leaving the simulation: pooled copies of an inactive template, colliders and
// bodies enabled in either order, sizes and transforms changed by game code.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

class Activation : public OnEverySolver {};

RigidBody& bodyOf(SceneObject& o) {
  return *o.getComponent<RigidBody>();
}

TEST_P(Activation, PooledInactiveBallsAreNotSimulatedAndCopyTheirTemplate) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& pool = s.world.create("pool");
  SceneObject& original = s.ball("template", {0, 0, 0}, 0.1f, 13, &pool);
  bodyOf(original).setMass(2);
  bodyOf(original).lockZ();
  original.setActive(false);
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 4000; ++i)
    balls.push_back(&s.world.copy(original, &pool, {}, {}));

  s.steps(1);
  EXPECT_EQ(s.physics.lastStep().bodies, 0);
  EXPECT_EQ(s.physics.lastStep().colliders, 1);

  SceneObject& ball = *balls[7];
  ball.setPosition({3, 2, 0.25f});
  ball.setActive(true);
  s.steps(50);
  EXPECT_EQ(s.physics.lastStep().bodies, 1);
  EXPECT_EQ(bodyOf(ball).mass(), 2);
  EXPECT_EQ(bodyOf(ball).locks(), AxisLock::PositionZ);
  EXPECT_EQ(ball.position().z, 0.25f) << "the lock holds where the copy entered";
  EXPECT_NEAR(ball.position().y, 0.1f, 0.01f) << "the template's radius";
  EXPECT_EQ(balls[8]->position(), Vec3{}) << "other copies stay put";
}

// A ball returned to the pool keeps nothing in the simulation; taken again it enters at its
// new place with the velocity its taker gave it.
TEST_P(Activation, DeactivatedBallLeavesNoTraceAndReentersWhereItIsPut) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  std::vector<std::string> log;
  s.trigger("zone", {0, 0, 0}, {4, 4, 4}).addComponent<TriggerLog>(&log);
  SceneObject& ball = s.ball("ball", {0, 0, 0});
  s.steps(2);

  ball.setActive(false);
  bodyOf(ball).setVelocity({});
  std::vector<Collider*> hits;
  s.physics.overlapSphere({0, 0, 0}, 3, ~0u, hits, TriggerQuery::Ignore);
  EXPECT_TRUE(hits.empty());
  s.steps(3);
  EXPECT_EQ(s.physics.lastStep().bodies, 0);
  EXPECT_EQ(s.physics.lastStep().triggerPairs, 0);
  EXPECT_EQ(squeeze(log), (std::vector<std::string>{"zone enter ball", "zone stay ball",
                                                    "zone exit (gone) ball"}));

  ball.setPosition({10, 0, 0});
  bodyOf(ball).setVelocity({0, 3, 0});
  ball.setActive(true);
  s.steps(1);
  EXPECT_NEAR(ball.position().y, 0.06f, 1e-5f);
  EXPECT_EQ(ball.position().x, 10);
  EXPECT_EQ(log.size(), 3u) << "no call for a ball that came back outside";
}

TEST_P(Activation, BallPutAsleepAwayComesBackAwake) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& ball = s.ball("ball", {0, 0.5f, 0});
  s.steps(60);
  ASSERT_TRUE(bodyOf(ball).isSleeping());

  ball.setActive(false);
  ball.setPosition({0, 5, 0});
  ball.setActive(true);
  s.steps(10);
  EXPECT_LT(ball.position().y, 4.9f) << "a ball taken from the pool must not hang in the air";
}

struct OrderCase {
  const char* name;
  bool colliderFirst;
  bool colliderOnChild;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class BodyAndCollider : public OnEverySolverWith<OrderCase> {};

// However the components are ordered, the collider moves with the body: the body falls and
// comes to rest on the floor with its collider's bottom on it.
TEST_P(BodyAndCollider, MoveTogether) {
  const OrderCase& c = param();
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& thing = s.world.create("thing");
  thing.setPosition({0, 5, 0});
  thing.setActive(false);
  SceneObject& holder = c.colliderOnChild ? s.world.create("part", &thing) : thing;
  if (c.colliderOnChild) holder.setLocalPosition({0, -1, 0});
  if (c.colliderFirst) holder.addComponent<BoxCollider>();
  thing.addComponent<RigidBody>().setAngularDrag(5);
  if (!c.colliderFirst) holder.addComponent<BoxCollider>();
  thing.setActive(true);

  s.steps(150);
  EXPECT_NEAR(holder.position().y, 0.5f, 0.02f);
  EXPECT_NEAR(thing.position().y, c.colliderOnChild ? 1.5f : 0.5f, 0.02f);
  EXPECT_EQ(holder.getComponent<BoxCollider>()->attachedBody(), thing.getComponent<RigidBody>());
}

INSTANTIATE_TEST_SUITE_P(
    Activation, BodyAndCollider,
    ::testing::Combine(everySolver(), ::testing::Values(OrderCase{"BodyFirst", false, false},
                                                        OrderCase{"ColliderFirst", true, false},
                                                        OrderCase{"ColliderOnChild", false, true})),
    [](const auto& info) { return caseName(info); });

TEST_P(Activation, GrowingRadiusLiftsARestingBall) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& ball = s.ball("ball", {0, 0.1f, 0}, 0.1f);
  s.steps(20);
  EXPECT_NEAR(ball.position().y, 0.1f, 0.01f);
  for (int i = 0; i < 8; ++i) {
    ball.getComponent<SphereCollider>()->setRadius(0.15f + 0.05f * static_cast<float>(i));
    s.steps(3);
  }
  s.steps(30);
  EXPECT_NEAR(ball.position().y, 0.5f, 0.01f);
}

TEST_P(Activation, DisabledColliderLetsItsBodyFallThrough) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& ball = s.ball("ball", {0, 0.5f, 0});
  s.steps(10);
  ball.getComponent<SphereCollider>()->setEnabled(false);
  s.steps(40);
  EXPECT_LT(ball.position().y, -0.5f);
  ball.setPosition({0, 3, 0});
  ball.getComponent<SphereCollider>()->setEnabled(true);
  s.steps(100);
  EXPECT_NEAR(ball.position().y, 0.5f, 0.01f);
}

// Balls live under a cup that has been tipped over and moved; the world pose written back
// must still be the simulated one.
TEST_P(Activation, MotionIsWrittenBackUnderATurnedParent) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -10, 0});
  SceneObject& cup = s.world.create("cup");
  cup.setPositionAndRotation({10, 20, 0}, Quat::euler({0, 0, 180}));
  SceneObject& ball = s.ball("ball", {9, 20, 0}, 0.5f, 13, &cup);
  EXPECT_NEAR(ball.localPosition().x, 1, 1e-5f);

  s.steps(10);
  // 0.2 s of free fall: y drops by no more than semi-implicit Euler over whole steps would
  // take it, g·dt²·(1 + 2 + … + 10), and no less than the exact g·t²/2 (solvers that split
  // the step come nearer to it).
  EXPECT_NEAR(ball.position().x, 9, 1e-4f);
  EXPECT_GE(ball.position().y, 20 - 10 * 0.02f * 0.02f * 55 - 1e-4f);
  EXPECT_LE(ball.position().y, 20 - 10 * 0.2f * 0.2f / 2 + 1e-4f);
  EXPECT_NEAR(bodyOf(ball).velocity().y, -2, 1e-4f);
}

TEST_P(Activation, MovingAnActiveBallByCodeKeepsItsVelocity) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  SceneObject& ball = s.ball("ball", {0, 0, 0});
  bodyOf(ball).setVelocity({1, 0, 0});
  s.steps(5);
  ball.setPosition({0, 5, 0});
  s.steps(1);
  EXPECT_NEAR(ball.position().x, 0.02f, 1e-5f);
  EXPECT_EQ(ball.position().y, 5);
  EXPECT_NEAR(bodyOf(ball).velocity().x, 1, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(EverySolver, Activation, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
