// Trails: the point history the trail system records, and the ribbon built from it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/render_frame.h"
#include "platform/render/trail.h"

namespace cf {
namespace {

constexpr float kFrame = 0.02f;

class TrailTest : public ::testing::Test {
 protected:
  TrailTest() : ball(world.create("Ball")), trail(ball.addComponent<Trail>()) {
    world.addSystem<TrailSystem>(world);
    trail.time = 0.1f;
    trail.minVertexDistance = 0.1f;
  }
  // Moves the ball by `step` every frame, `frames` times.
  void fall(Vec3 step, int frames) {
    for (int i = 0; i < frames; ++i) {
      ball.setPosition(ball.position() + step);
      world.step(kFrame);
    }
  }

  World world;
  SceneObject& ball;
  Trail& trail;
};

TEST_F(TrailTest, KeepsPointsSpacedByTheMinimumDistance) {
  world.step(kFrame);
  ASSERT_EQ(trail.pointCount(), 1);
  fall({0, -0.04f, 0}, 2);  // 0.08 from the first point: too close
  EXPECT_EQ(trail.pointCount(), 1);
  fall({0, -0.04f, 0}, 1);  // 0.12: kept
  ASSERT_EQ(trail.pointCount(), 2);
  EXPECT_NEAR(trail.point(1).position.y, -0.12f, 1e-5f);
  EXPECT_LT(trail.point(0).time, trail.point(1).time);
}

TEST_F(TrailTest, PointsExpireAfterTheTrailTime) {
  fall({0, -0.2f, 0}, 10);
  // 0.1 s of history at 0.02 s frames: the points of the last five frames plus the one at
  // exactly the limit.
  EXPECT_LE(trail.pointCount(), 6);
  EXPECT_GE(trail.pointCount(), 5);
  for (int i = 0; i < trail.pointCount(); ++i)
    EXPECT_LE(world.time().time - trail.point(i).time, trail.time + 1e-6);
  // A ball at rest: the tail shrinks to nothing, no point kept past its time.
  for (int frame = 0; frame < 10; ++frame) {
    const int before = trail.pointCount();
    world.step(kFrame);
    EXPECT_LE(trail.pointCount(), before);
    for (int i = 0; i < trail.pointCount(); ++i)
      EXPECT_LE(world.time().time - trail.point(i).time, trail.time + 1e-6);
  }
  EXPECT_EQ(trail.pointCount(), 0);
}

TEST_F(TrailTest, CapacityDropsTheOldestPoints) {
  trail.time = 10;
  trail.maxPoints = 4;
  fall({1, 0, 0}, 9);
  ASSERT_EQ(trail.pointCount(), 4);
  EXPECT_FLOAT_EQ(trail.point(0).position.x, 6);
  EXPECT_FLOAT_EQ(trail.point(3).position.x, 9);
  // Growing the capacity keeps what is there.
  trail.maxPoints = 8;
  fall({1, 0, 0}, 1);
  ASSERT_EQ(trail.pointCount(), 5);
  EXPECT_FLOAT_EQ(trail.point(0).position.x, 6);
}

// Faded points keep their slots until the ring comes round to them: what is shown across the
// wrap is the newest points within the trail time, in order, and a ball at rest fades out.
TEST_F(TrailTest, AWrappedRingShowsOnlyTheNewestPointsWithinTheTime) {
  trail.time = 0.05f;  // two and a half frames
  trail.maxPoints = 4;
  for (int frames = 1; frames <= 11; ++frames) {
    fall({1, 0, 0}, 1);
    const float newest = static_cast<float>(frames);
    ASSERT_EQ(trail.pointCount(), std::min(frames, 3)) << "after " << frames << " frames";
    for (int i = 0; i < trail.pointCount(); ++i) {
      EXPECT_FLOAT_EQ(trail.point(i).position.x, newest - (trail.pointCount() - 1 - i));
    }
  }
  world.step(kFrame);
  EXPECT_EQ(trail.pointCount(), 2);
  fall({}, 2);
  EXPECT_EQ(trail.pointCount(), 0);
  EXPECT_TRUE(trail.points().empty());
  fall({1, 0, 0}, 1);
  ASSERT_EQ(trail.pointCount(), 1);
  EXPECT_FLOAT_EQ(trail.point(0).position.x, 12);
}

TEST_F(TrailTest, ClearAndEmitting) {
  fall({0, -0.2f, 0}, 3);
  trail.clear();
  EXPECT_EQ(trail.pointCount(), 0);
  // A pooled ball is moved far away: after a clear it starts afresh, no streak.
  ball.setPosition({50, 50, 0});
  world.step(kFrame);
  ASSERT_EQ(trail.pointCount(), 1);
  EXPECT_FLOAT_EQ(trail.point(0).position.x, 50);

  trail.emitting = false;
  fall({0, -0.2f, 0}, 2);
  EXPECT_EQ(trail.pointCount(), 1);
  // An inactive ball's trail records nothing.
  trail.emitting = true;
  ball.setActive(false);
  fall({0, -0.2f, 0}, 2);
  EXPECT_EQ(trail.pointCount(), 1);
}

TEST_F(TrailTest, RibbonTapersFromTheObjectToTheTail) {
  trail.time = 1;
  trail.startWidth = 0.4f;
  trail.endWidth = 0;
  trail.startColor = Color::white();
  trail.endColor = {1, 1, 1, 0};
  fall({0, -0.5f, 0}, 4);
  RibbonBatch ribbon;
  const Vec3 eye{0, 0, -10};
  appendTrailRibbon(trail, ball.position(), world.time().time, eye, ribbon);
  const int points = trail.pointCount() + 1;  // plus the head at the ball
  ASSERT_EQ(ribbon.vertices.size(), static_cast<std::size_t>(2 * points));
  EXPECT_EQ(ribbon.indices.size(), static_cast<std::size_t>(6 * (points - 1)));
  auto width = [&](int i) {
    return (ribbon.vertices[2 * i + 1].position - ribbon.vertices[2 * i].position).length();
  };
  EXPECT_NEAR(width(points - 1), 0.4f, 1e-4f);  // full width at the ball
  for (int i = 1; i < points; ++i)
    EXPECT_GE(width(i), width(i - 1));
  EXPECT_GT(ribbon.vertices.back().color.a, ribbon.vertices.front().color.a);
  // The ribbon faces the camera: across the fall, in the screen plane.
  Vec3 across = ribbon.vertices[1].position - ribbon.vertices[0].position;
  EXPECT_NEAR(across.y, 0, 1e-4f);
  EXPECT_NEAR(across.z, 0, 1e-4f);
}

// Many trails under one parent, as a pool of balls: each keeps the newest points of its own
// ball, whatever its capacity, and a ball at rest keeps its one point.
TEST(TrailSystemTest, ManyTrailsEachKeepTheNewestPointsOfTheirOwnBall) {
  constexpr int kBalls = 40;
  constexpr int kFrames = 12;
  World world;
  world.addSystem<TrailSystem>(world);
  SceneObject& cup = world.create("cup");
  cup.setPosition({1, 2, 0});
  std::vector<SceneObject*> balls;
  for (int k = 0; k < kBalls; ++k) {
    SceneObject& ball = world.create("ball", &cup);
    Trail& t = ball.addComponent<Trail>();
    t.time = 10;
    t.minVertexDistance = 0.01f;
    t.maxPoints = 3 + k % 4;
    balls.push_back(&ball);
  }
  const auto at = [](int k, int frame) {
    return Vec3{static_cast<float>(k), -0.1f * static_cast<float>((frame + 1) * (1 + k % 3)), 0};
  };
  for (int f = 0; f < kFrames; ++f) {
    for (int k = 0; k < kBalls; ++k) {
      if (k % 5 != 0) balls[static_cast<std::size_t>(k)]->setLocalPosition(at(k, f));
    }
    world.step(kFrame);
  }
  for (int k = 0; k < kBalls; ++k) {
    const Trail& t = *balls[static_cast<std::size_t>(k)]->getComponent<Trail>();
    if (k % 5 == 0) {
      EXPECT_EQ(t.pointCount(), 1) << "ball " << k;
      continue;
    }
    ASSERT_EQ(t.pointCount(), t.maxPoints) << "ball " << k;
    for (int i = 0; i < t.pointCount(); ++i) {
      const Vec3 expected = at(k, kFrames - t.pointCount() + i) + Vec3{1, 2, 0};
      EXPECT_NEAR(t.point(i).position.x, expected.x, 1e-5f) << "ball " << k << " point " << i;
      EXPECT_NEAR(t.point(i).position.y, expected.y, 1e-5f) << "ball " << k << " point " << i;
    }
  }
}

}  // namespace
}  // namespace cf
