// What game code moves reaches the simulation, however it was moved: through an ancestor
// without physics of its own, over frames without a step, or on an object destroyed before the
// next step.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

class MovedByCode : public OnEverySolver {};

RigidBody& bodyOf(SceneObject& o) {
  return *o.getComponent<RigidBody>();
}

std::vector<std::string> namesAt(PhysicsScene& s, Vec3 at) {
  std::vector<Collider*> hits;
  s.physics.overlapSphere(at, 0.1f, ~0u, hits, TriggerQuery::Ignore);
  std::vector<std::string> out;
  for (Collider* c : hits)
    out.push_back(c->object().name());
  return out;
}

// A shelf two objects below a moved root, and a ball resting on it: the shelf stands at its
// new place for queries and the step, and the ball follows its grandparent too.
TEST_P(MovedByCode, AnAncestorWithoutPhysicsCarriesWhatIsBelowIt) {
  PhysicsScene s(solver());
  SceneObject& root = s.world.create("root");
  SceneObject& holder = s.world.create("holder", &root);
  SceneObject& shelf = s.box("shelf", {0, 0, 0}, {4, 1, 4});
  shelf.setParent(&holder);
  SceneObject& ball = s.ball("ball", {0, 1, 0}, 0.5f, 13, &holder);
  s.steps(5);
  const float restingY = ball.position().y;

  root.setPosition({10, 0, 0});
  EXPECT_EQ(namesAt(s, {10, 0, 0}), std::vector<std::string>{"shelf"});
  EXPECT_TRUE(namesAt(s, {0, 0, 0}).empty());

  s.steps(20);
  EXPECT_NEAR(ball.position().x, 10, 0.05f);
  EXPECT_NEAR(ball.position().y, restingY, 0.05f);  // still on the shelf, not fallen
}

// Frames shorter than the step run none; a move in such a frame is still carried over.
TEST_P(MovedByCode, AMoveInAFrameWithoutAStepReachesTheNextStep) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  SceneObject& wall = s.box("wall", {0, 0, 0}, {1, 1, 1});
  s.steps(1);

  wall.setPosition({5, 0, 0});
  s.world.step(s.world.time().fixedDeltaTime * 0.25f);
  SceneObject& ball = s.ball("ball", {8, 0, 0});
  bodyOf(ball).setVelocity({-20, 0, 0});
  s.steps(20);
  EXPECT_GT(ball.position().x, 5.5f) << "the ball went through the moved wall";
}

// A moved object destroyed before any step must not be looked at once freed.
TEST_P(MovedByCode, AnObjectMovedAndDestroyedBeforeTheStepIsForgotten) {
  PhysicsScene s(solver());
  SceneObject& holder = s.world.create("holder");
  s.box("shelf", {0, 0, 0}, {1, 1, 1}).setParent(&holder);
  s.steps(1);

  holder.setPosition({3, 0, 0});
  s.world.destroy(holder);
  s.world.step(s.world.time().fixedDeltaTime * 0.25f);  // frees it, runs no step
  s.steps(2);
  EXPECT_TRUE(namesAt(s, {3, 0, 0}).empty());
  EXPECT_TRUE(namesAt(s, {0, 0, 0}).empty());
}

INSTANTIATE_TEST_SUITE_P(EverySolver, MovedByCode, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
