// The course's sliding bar (a kinematic box, tilted, moved by its object) and the balls it
// meets: a ball resting on it as it slides is carried as a rolling ball is, one on the stopped,
// tilted bar rolls down it, and a stream that lands on it leaves it again instead of lying there.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kGravity = 19.62f;
constexpr float kRadius = 0.5f;
constexpr float kTilt = -20;  // degrees: the right end low
constexpr Vec3 kBarSize{3, 0.5f, 3};
constexpr Vec3 kBarAt{0, 4, 0};

/// A ball of the game's kind: radius 0.5, drag 1, moving in its plane.
SceneObject& gameBall(PhysicsScene& s, Vec3 at) {
  SceneObject& b = s.ball("ball", at, kRadius);
  RigidBody& body = *b.getComponent<RigidBody>();
  body.setDrag(1);
  body.lockZ();
  return b;
}

SceneObject& bar(PhysicsScene& s, float tilt) {
  SceneObject& o = s.box("bar", kBarAt, kBarSize, Quat::euler({0, 0, tilt}));
  o.addComponent<RigidBody>().setKinematic(true);
  return o;
}

/// Down the tilted bar's top face, and out of it.
Vec3 alongBar() {
  const float a = kTilt * kPi / 180;
  return {std::cos(a), std::sin(a), 0};
}
Vec3 outOfBar() {
  const float a = kTilt * kPi / 180;
  return {-std::sin(a), std::cos(a), 0};
}

class SlidingBar : public OnEverySolver {};

// The bar slides right at 3.3 units/s, as the course's does, under a ball resting on it.
// Friction turns the ball, which then moves at about 2/7 of the bar's speed (a rolling ball on a
// moving floor): the bar slides out from under it and it falls past the bar's left end.
TEST_P(SlidingBar, CarriesABallRestingOnItAsARollingBallIsCarried) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -kGravity, 0});
  SceneObject& b = bar(s, 0);
  SceneObject& ball = gameBall(s, kBarAt + Vec3{-1, kBarSize.y / 2 + kRadius, 0});
  s.steps(10);
  RigidBody& body = *ball.getComponent<RigidBody>();
  const float start = ball.position().x;
  // One move a physics step, so that the bar goes at 3.3 in every step.
  const float step = s.world.time().fixedDeltaTime;
  auto slide = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      b.setPosition(b.position() + Vec3{3.3f * step, 0, 0});
      s.world.step(step);
    }
  };
  slide(10);
  EXPECT_GT(body.velocity().x, 0.6f) << "carried along";
  EXPECT_LT(body.velocity().x, 1.1f) << "rolling, not stuck to the bar";
  EXPECT_NEAR(body.velocity().x + body.angularVelocity().z * kRadius, 3.3f, 0.3f)
      << "its bottom going with the bar";
  slide(30);
  s.steps(30);
  EXPECT_LT(ball.position().x - start, 1.0f);
  EXPECT_LT(ball.position().y, kBarAt.y - 1) << "fallen past the bar's left end";
}

// A ball on the stopped bar rolls down it: with friction 0.5 above tan 20°, a ball that slid
// without turning would stay where it lies. Rolling from rest with drag 1, it goes at
// 5/7 g sin 20° (1 - e^-t) along the bar, about 1.9 units/s after half a second.
TEST_P(SlidingBar, ABallOnTheStoppedTiltedBarRollsDownIt) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -kGravity, 0});
  bar(s, kTilt);
  SceneObject& ball =
      gameBall(s, kBarAt + outOfBar() * (kBarSize.y / 2 + kRadius) - alongBar() * 1.2f);
  RigidBody& body = *ball.getComponent<RigidBody>();
  for (int f = 0; f < 30; ++f)
    s.world.step(kFrame);
  const float along = dot(body.velocity(), alongBar());
  EXPECT_GT(along, 1.6f);
  EXPECT_LT(along, 2.3f);
  EXPECT_NEAR(-body.angularVelocity().z * kRadius, along, 0.15f * along) << "rolling";
}

// Eight balls dropped one after another onto the stopped bar, as the launch cup's set lands on
// it, all leave it within a few seconds (both solvers: about 3.3 s), none lying on it.
TEST_P(SlidingBar, AStreamLandingOnTheStoppedBarLeavesIt) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -kGravity, 0});
  bar(s, kTilt);
  std::vector<SceneObject*> balls;
  const float xs[] = {-0.1f, 1.4f, 0.3f, -0.3f, -0.5f, 0.7f, -0.1f, 0.8f};
  for (int i = 0; i < 8; ++i)
    balls.push_back(&gameBall(s, {xs[i], 7.0f + 1.5f * static_cast<float>(i), 0}));
  auto allLeft = [&] {
    return std::all_of(balls.begin(), balls.end(),
                       [](SceneObject* b) { return b->position().y < kBarAt.y - 1.5f; });
  };
  int frames = 0;
  for (; frames < 360 && !allLeft(); ++frames)
    s.world.step(kFrame);
  EXPECT_LT(frames, 270) << "every ball off the bar within 4.5 s";
}

INSTANTIATE_TEST_SUITE_P(Solvers, SlidingBar, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
