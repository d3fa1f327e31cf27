#include "platform/camera/virtual_camera.h"

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace cf {
namespace {

constexpr float kFrame = 1 / 60.f;

/// The camera rig of the game: a brain on the real camera and three virtual cameras, follow
/// camera 0 and 1 (priority 10) and a goal camera (priority 20).
class CameraRig : public ::testing::Test {
 protected:
  CameraRig() {
    world.addSystem<CameraSystem>(world);
    brain = &world.create("Main Camera").addComponent<CameraBrain>();
    follow0 = &makeCamera("Follow 0", {-5, 0, -10}, 10);
    follow1 = &makeCamera("Follow 1", {5, 0, -10}, 10);
    goal = &makeCamera("Goal", {0, -50, -20}, 20);
    follow1->object().setActive(false);
    goal->object().setActive(false);
    world.step(kFrame);
  }

  VirtualCamera& makeCamera(const char* name, Vec3 position, int priority) {
    SceneObject& o = world.create(name);
    o.setPosition(position);
    VirtualCamera& c = o.addComponent<VirtualCamera>();
    c.priority = priority;
    return c;
  }

  /// Hands the view over as the game does: activate one follow camera, deactivate the other.
  void switchTo(VirtualCamera& on, VirtualCamera& off) {
    on.object().setActive(true);
    off.object().setActive(false);
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i)
      world.step(kFrame);
  }

  Vec3 shown() const { return brain->object().position(); }

  World world;
  CameraBrain* brain = nullptr;
  VirtualCamera* follow0 = nullptr;
  VirtualCamera* follow1 = nullptr;
  VirtualCamera* goal = nullptr;
};

TEST_F(CameraRig, FirstCameraIsShownAtOnce) {
  EXPECT_EQ(brain->liveCamera(), follow0);
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(shown(), (Vec3{-5, 0, -10}));
}

TEST_F(CameraRig, ZeroBlendTimeCuts) {
  brain->defaultBlend = 0;
  switchTo(*follow1, *follow0);
  world.step(kFrame);
  EXPECT_EQ(brain->liveCamera(), follow1);
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(shown(), (Vec3{5, 0, -10}));
}

TEST_F(CameraRig, BlendTakesTheDefaultBlendTime) {
  brain->defaultBlend = 1.5f;
  switchTo(*follow1, *follow0);
  world.step(kFrame);  // the frame of the change: still where it was
  EXPECT_TRUE(brain->isBlending());
  EXPECT_NEAR(shown().x, -5, 1e-5f);
  steps(45);  // 0.75 s: half the time, half the way on the symmetric curve
  EXPECT_NEAR(shown().x, 0, 1e-3f);
  EXPECT_NEAR(brain->blendProgress(), 0.5f, 1e-4f);
  brain->defaultBlend = 0;  // a change of the setting does not touch the running blend
  steps(44);
  EXPECT_TRUE(brain->isBlending());
  EXPECT_LT(shown().x, 5);
  world.step(kFrame);  // 1.5 s
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(shown(), (Vec3{5, 0, -10}));
  EXPECT_FLOAT_EQ(brain->blendDuration(), 1.5f);
}

TEST_F(CameraRig, ActiveHigherPriorityCameraStaysLive) {
  brain->defaultBlend = 0;
  goal->object().setActive(true);
  world.step(kFrame);
  EXPECT_EQ(brain->liveCamera(), goal);
  // Later hand-overs between the follow cameras happen behind the goal camera.
  switchTo(*follow1, *follow0);
  steps(3);
  EXPECT_EQ(brain->liveCamera(), goal);
  EXPECT_EQ(shown(), (Vec3{0, -50, -20}));
  goal->object().setActive(false);
  world.step(kFrame);
  EXPECT_EQ(brain->liveCamera(), follow1);
  EXPECT_EQ(shown(), (Vec3{5, 0, -10}));
}

TEST_F(CameraRig, AmongEqualPrioritiesTheLatestActivatedWins) {
  brain->defaultBlend = 0;
  follow1->object().setActive(true);  // follow 0 stays active too
  world.step(kFrame);
  EXPECT_EQ(brain->liveCamera(), follow1);
  follow0->object().setActive(false);
  follow0->object().setActive(true);
  world.step(kFrame);
  EXPECT_EQ(brain->liveCamera(), follow0);
}

TEST_F(CameraRig, InterruptedBlendStartsFromWhereItStood) {
  brain->defaultBlend = 1.5f;
  switchTo(*follow1, *follow0);
  steps(30);
  Vec3 before = shown();
  switchTo(*follow0, *follow1);
  world.step(kFrame);
  EXPECT_NEAR(shown().x, before.x, 1e-4f);  // no jump
  steps(90);
  EXPECT_EQ(shown(), (Vec3{-5, 0, -10}));
}

TEST_F(CameraRig, LosingEveryCameraLeavesTheViewWhereItWas) {
  follow0->object().setActive(false);
  steps(2);
  EXPECT_EQ(brain->liveCamera(), nullptr);
  EXPECT_EQ(shown(), (Vec3{-5, 0, -10}));
  // The next camera blends from there rather than cutting as a first camera would.
  brain->defaultBlend = 1;
  follow1->object().setActive(true);
  world.step(kFrame);
  EXPECT_TRUE(brain->isBlending());
}

TEST_F(CameraRig, FieldOfViewAndRotationBlendToo) {
  brain->defaultBlend = 1;
  follow1->verticalFov = 40;
  follow1->object().setEulerAngles({0, 90, 0});
  switchTo(*follow1, *follow0);
  steps(31);
  EXPECT_NEAR(brain->verticalFov(), 50, 1e-2f);
  EXPECT_NEAR(angleBetween(brain->object().rotation(), Quat{}), 45, 0.1f);
  steps(30);
  EXPECT_FLOAT_EQ(brain->verticalFov(), 40);
}

TEST_F(CameraRig, TheRenderCameraDrawsWithTheLensTheBrainShows) {
  // The scene's own lens on the real camera is overridden: what is drawn is what the brain
  // blends, also halfway through a blend.
  Camera& camera = brain->object().addComponent<Camera>();
  camera.fieldOfView = 60;
  follow0->verticalFov = 80;
  follow1->verticalFov = 40;
  world.step(kFrame);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 80);
  brain->defaultBlend = 1;
  switchTo(*follow1, *follow0);
  steps(31);
  EXPECT_NEAR(camera.fieldOfView, 60, 1e-2f);
  steps(30);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 40);
}

// --- following ------------------------------------------------------------------------------

TEST_F(CameraRig, FollowCameraStandsAtItsOffsetFromTheTarget) {
  SceneObject& ball = world.create("Ball");
  ball.setPosition({1, 12, 0});
  follow0->follow = &ball;
  world.step(kFrame);
  EXPECT_EQ(follow0->object().position(), (Vec3{1, 12, -10}));
  ball.setPosition({2, 8, 0});
  world.step(kFrame);
  EXPECT_EQ(shown(), (Vec3{2, 8, -10}));
}

TEST_F(CameraRig, DampedFollowClosesMostOfTheGapInTheDampingTime) {
  SceneObject& ball = world.create("Ball");
  follow0->follow = &ball;
  follow0->followDamping = {0, 0.5f, 0};
  world.step(kFrame);  // a live camera's first follow jumps to the target
  ball.setPosition({3, -10, 0});
  steps(30);  // 0.5 s
  EXPECT_FLOAT_EQ(follow0->object().position().x, 3);
  EXPECT_NEAR(follow0->object().position().y, -10 * (1 - std::exp(-1.0f)), 1e-3f);
}

TEST_F(CameraRig, AnAxisLeftOutOfTheFollowKeepsTheCamerasOwnCoordinate) {
  SceneObject& ball = world.create("Ball");
  follow0->follow = &ball;
  follow0->followAxes = {0, 1, 1};
  ball.setPosition({4, 7, 0});
  world.step(kFrame);  // also the first, snapping, follow
  EXPECT_EQ(follow0->object().position(), (Vec3{-5, 7, -10}));
  ball.setPosition({-3, 2, 0});
  world.step(kFrame);
  EXPECT_EQ(follow0->object().position(), (Vec3{-5, 2, -10}));
}

TEST_F(CameraRig, NewlyLiveCameraStartsOnItsTarget) {
  // A blend to a follow camera heads for where that camera will stay, not where it was parked.
  SceneObject& ball = world.create("Ball");
  ball.setPosition({0, 30, 0});
  follow1->follow = &ball;
  follow1->followDamping = {1, 1, 1};
  brain->defaultBlend = 1;
  switchTo(*follow1, *follow0);
  world.step(kFrame);
  EXPECT_EQ(follow1->object().position(), (Vec3{0, 30, -10}));
}

TEST_F(CameraRig, ClearedTargetLeavesTheCameraWhereItIsPut) {
  SceneObject& ball = world.create("Ball");
  follow0->follow = &ball;
  world.step(kFrame);
  follow0->follow = nullptr;
  follow0->object().setPosition({-5, 0, -10});
  ball.setPosition({9, 9, 9});
  steps(2);
  EXPECT_EQ(follow0->object().position(), (Vec3{-5, 0, -10}));
}

}  // namespace
}  // namespace cf
