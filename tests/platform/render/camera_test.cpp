// Camera: the screen agrees with the world's axes, and fog by distance.

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "platform/render/render_settings.h"

namespace cf {
namespace {

constexpr Vec2 kScreen{540, 960};

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() : cam(world.create("Camera").addComponent<Camera>()) {
    cam.object().setPosition({0, 0, -10});
  }
  Vec3 screen(Vec3 p) { return cam.worldToScreenPoint(p, kScreen); }

  World world;
  Camera& cam;
};

TEST_F(CameraTest, WorldAxesOnScreen) {
  Vec3 centre = screen({0, 0, 0});
  EXPECT_NEAR(centre.x, kScreen.x / 2, 1e-3f);
  EXPECT_NEAR(centre.y, kScreen.y / 2, 1e-3f);
  EXPECT_NEAR(centre.z, 10, 1e-4f);
  EXPECT_GT(screen({1, 0, 0}).x, centre.x);  // x right
  EXPECT_GT(screen({0, 1, 0}).y, centre.y);  // y up
  // z away from the camera: farther points shrink towards the centre.
  EXPECT_LT(screen({1, 0, 10}).x, screen({1, 0, 0}).x);
}

TEST_F(CameraTest, PositiveZRotationTurnsCounterClockwiseOnScreen) {
  SceneObject& arm = world.create("Arm");
  SceneObject& tip = world.create("Tip", &arm);
  tip.setLocalPosition({2, 0, 0});
  Vec3 c = screen({0, 0, 0});
  // A quarter turn by +z moves the tip from the right of the pivot to above it.
  arm.setLocalEulerAngles({0, 0, 90});
  Vec3 p = screen(tip.position());
  EXPECT_NEAR(p.x, c.x, 1e-2f);
  EXPECT_GT(p.y, c.y);
  // A small turn: the tip goes up on the right side, the counter-clockwise way.
  arm.setLocalEulerAngles({0, 0, 10});
  p = screen(tip.position());
  EXPECT_GT(p.x, c.x);
  EXPECT_GT(p.y, c.y);
}

TEST_F(CameraTest, ScreenPointsRoundTrip) {
  cam.object().setEulerAngles({10, -20, 5});
  for (Vec3 world : {Vec3{0, 0, 0}, Vec3{3, -2, 5}, Vec3{-4, 6, 20}}) {
    Vec3 s = screen(world);
    Vec3 back = cam.screenToWorldPoint(s, kScreen);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
  }
  cam.orthographic = true;
  Vec3 s = screen({1, 2, 3});
  Vec3 back = cam.screenToWorldPoint(s, kScreen);
  EXPECT_NEAR(back.x, 1, 1e-3f);
  EXPECT_NEAR(back.y, 2, 1e-3f);
}

TEST_F(CameraTest, FieldOfViewIsVertical) {
  cam.fieldOfView = 90;
  // At 90° the top edge is as far above the axis as the point is deep.
  EXPECT_NEAR(screen({0, 10, 0}).y, kScreen.y, 1e-2f);
}

TEST_F(CameraTest, MainCameraIsTheLiveOneOfHighestDepth) {
  Camera& second = world.create("Overlay").addComponent<Camera>();
  second.depth = 5;
  RenderScene& scene = RenderScene::of(world);
  EXPECT_EQ(scene.mainCamera(), &second);
  second.object().setActive(false);
  EXPECT_EQ(scene.mainCamera(), &cam);
}

TEST(Fog, LinearBetweenStartAndEnd) {
  FogSettings fog;
  fog.start = 10;
  fog.end = 30;
  struct Case {
    bool enabled;
    float distance, amount;
  };
  const Case cases[] = {{false, 100, 0},  {true, 0, 0},  {true, 10, 0},
                        {true, 20, 0.5f}, {true, 30, 1}, {true, 1000, 1}};
  for (const Case& c : cases) {
    fog.enabled = c.enabled;
    EXPECT_FLOAT_EQ(fogAmount(fog, c.distance), c.amount) << c.distance;
  }
  fog.enabled = true;
  fog.start = fog.end = 5;  // a wall of fog
  EXPECT_FLOAT_EQ(fogAmount(fog, 4.9f), 0);
  EXPECT_FLOAT_EQ(fogAmount(fog, 5), 1);
}

}  // namespace
}  // namespace cf
