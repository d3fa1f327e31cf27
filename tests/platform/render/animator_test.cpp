// Animator: a float parameter poses children between two keyed poses.

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"

namespace cf {
namespace {

// Builds a small hierarchy whose top object carries an Animator, then checks the poses its
// children take from one float parameter. The fixture keys two tracks to "Weight"; a test sets the
// parameter, steps the world and reads the children's local transforms. A changed parameter
// reaches the children through a step, or at once when the animator is enabled again, so one of
// the two must come before a pose is read. The last test needs no world and blends two poses
// directly.
constexpr float kFrame = 1.0f / 60.0f;

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    wall = &world.create("Wall");
    piece = &world.create("Piece0", wall);
    crack = &world.create("Crack", piece);
    anim = &wall->addComponent<Animator>();
    FloatMotion sag;
    sag.parameter = "Weight";
    PoseTrack track;
    track.child = "Piece0";
    track.rest.position = {0, 0, 0};
    track.full.position = {0, -2, 0};
    track.full.eulerAngles = {0, 0, 90};
    sag.tracks.push_back(track);
    PoseTrack inner;
    inner.child = "Piece0/Crack";
    inner.rest.scale = {1, 1, 1};
    inner.full.scale = {3, 1, 1};
    // Only the scale is keyed here, so the rest pose's position and rotation are not applied to
    // the crack.
    inner.channels = kPoseScale;
    sag.tracks.push_back(inner);
    anim->motions.push_back(sag);
  }

  World world;
  SceneObject* wall;
  SceneObject* piece;
  SceneObject* crack;
  Animator* anim;
};

TEST_F(AnimatorTest, ParameterPosesBetweenTheKeys) {
  struct Case {
    float weight;
    // Expected values are rest + weight * (full - rest): at 0.9, y is -1.8, the angle 81 and scale
    // x 1 + 0.9 * 2 = 2.8.
    float y, angle, scaleX;
  };
  // Clamped outside the keyed range: a heavy wall sags no further than fully loaded.
  const Case cases[] = {{0, 0, 0, 1},   {0.5f, -1, 45, 2}, {0.9f, -1.8f, 81, 2.8f},
                        {1, -2, 90, 3}, {1.7f, -2, 90, 3}, {-0.3f, 0, 0, 1}};
  for (const Case& c : cases) {
    anim->setFloat("Weight", c.weight);
    world.step(kFrame);
    EXPECT_NEAR(piece->localPosition().y, c.y, 1e-4f) << c.weight;
    // Compared as rotations, since one orientation can be written with different Euler angles.
    EXPECT_NEAR(angleBetween(piece->localRotation(), Quat::euler({0, 0, c.angle})), 0, 0.05f)
        << c.weight;
    EXPECT_NEAR(crack->localScale().x, c.scaleX, 1e-4f) << c.weight;
    // Channels not keyed are left alone.
    EXPECT_FLOAT_EQ(crack->localPosition().y, 0);
  }
}

TEST_F(AnimatorTest, ParametersStartAtZeroAndIncrementLikeTheWallDoes) {
  EXPECT_EQ(anim->getFloat("Weight"), 0);
  EXPECT_EQ(anim->getFloat("Unknown"), 0);
  for (int ball = 0; ball < 15; ++ball)
    anim->setFloat("Weight", anim->getFloat("Weight") + 0.06f);
  // Fifteen float additions of 0.06 make 0.9 only up to rounding, hence a tolerance and not
  // equality.
  EXPECT_NEAR(anim->getFloat("Weight"), 0.9f, 1e-5f);
  EXPECT_NEAR(anim->share(anim->motions[0]), 0.9f, 1e-5f);
}

TEST_F(AnimatorTest, DisabledAnimatorLeavesChildrenToOthers) {
  anim->setFloat("Weight", 1);
  world.step(kFrame);
  anim->setEnabled(false);
  piece->setLocalPosition({5, 5, 5});  // physics takes over after a crash
  anim->setFloat("Weight", 0);
  world.step(kFrame);
  EXPECT_EQ(piece->localPosition(), (Vec3{5, 5, 5}));
  // Enabled again, the pose is back at once, before the next frame.
  anim->setEnabled(true);
  EXPECT_EQ(piece->localPosition(), (Vec3{0, 0, 0}));
}

TEST_F(AnimatorTest, CopiesAnimateTheirOwnChildren) {
  // With the original inactive and its own weight still 0, its piece must stay at y 0 while the
  // copy's goes halfway to -2.
  wall->setActive(false);
  SceneObject& copy = world.copy(*wall, nullptr);
  copy.setActive(true);
  copy.getComponent<Animator>()->setFloat("Weight", 0.5f);
  world.step(kFrame);
  EXPECT_NEAR(copy.findChild("Piece0")->localPosition().y, -1, 1e-4f);
  EXPECT_FLOAT_EQ(piece->localPosition().y, 0);
  // A missing child is skipped, not an error.
  world.destroy(*copy.findChild("Piece0"));
  world.step(kFrame);
  world.step(kFrame);
}

TEST(PoseInterpolation, RotationTakesTheShortestArc) {
  KeyedPose a, b;
  a.eulerAngles = {0, 0, 350};
  b.eulerAngles = {0, 0, 10};
  // The keys are 20 degrees apart through 0, so halfway is 0; averaging the plain numbers would
  // give 180.
  KeyedPose mid = interpolatePose(a, b, 0.5f);
  EXPECT_NEAR(angleBetween(Quat::euler(mid.eulerAngles), Quat{}), 0, 0.05f);
}

}  // namespace
}  // namespace cf
