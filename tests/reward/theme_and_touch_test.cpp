// The colour themes and the touch effect on the real scene.

#include <set>

#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "presentation/theme_picker.h"
#include "registry/game_components.h"
#include "reward_fixture.h"

namespace cupfall::testing {
namespace {

// Checks the colours that a theme draw leaves on the camera, the fog and the Course material, and
// where a press puts the touch effect. The theme tests call the picker directly and compare a
// snapshot from look() with the colours expected by theme(). The touch tests push pointer events
// into the scripted input and step frames, so a press takes the same way through the session as in
// play.
class Themes : public RewardFixture {
 protected:
  void SetUp() override {
    start();
    picker = &component<ThemePicker>("Themes");
    camera = world().find("Main Camera")->getComponent<cf::Camera>();
    cube = world().service<MaterialLibrary>()->find("Course");
  }
  struct Look {
    cf::Color top, bottom, fog, cube, glow;
    bool operator==(const Look&) const = default;
  };
  Look look() {
    return {camera->backgroundColor, camera->backgroundBottomColor,
            cf::renderSettings(world()).fog.color, cube->color(cf::kColorProperty),
            cube->color(cf::kEmissionColorProperty)};
  }
  // The fog has no list of its own: it is expected to take the theme's top background colour.
  Look theme(int i) {
    auto k = static_cast<std::size_t>(i);
    return {picker->backgroundColors[k], picker->backgroundBottomColors[k],
            picker->backgroundColors[k], picker->cubeColors[k], picker->cubeGlowColors[k]};
  }

  ThemePicker* picker = nullptr;
  cf::Camera* camera = nullptr;
  cf::MaterialRef cube;
};

TEST_F(Themes, TheFirstThreeStagesKeepTheScenesColours) {
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(cube, nullptr);
  Look scene = look();
  for (int stage : {0, 1, 2}) {
    EXPECT_EQ(picker->drawFor(stage), -1);
    EXPECT_TRUE(look() == scene) << "stage number " << stage;
  }
}

TEST_F(Themes, FromStageThreeEveryAttemptDrawsOneOfThree) {
  std::set<int> drawn;
  for (int attempt = 0; attempt < 40; ++attempt) {
    // The stage numbers run through 3 to 7 again and again, so the draw is tested on more than the
    // first themed stage.
    int t = picker->drawFor(3 + attempt % 5);
    ASSERT_TRUE(t >= 0 && t <= 2);
    EXPECT_TRUE(look() == theme(t)) << "theme " << t << " applied whole";
    drawn.insert(t);
  }
  EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(Themes, DisablingRestoresTheCubeButNotTheCamera) {
  picker->apply(2);
  screens->setActive(false);
  Look after = look();
  // The cube goes back to the colours of theme 0, whichever theme was applied, while the
  // background and fog stay on theme 2.
  EXPECT_EQ(after.cube, picker->cubeColors[0]);
  EXPECT_EQ(after.glow, picker->cubeGlowColors[0]);
  EXPECT_EQ(after.top, picker->backgroundColors[2]);
  EXPECT_EQ(after.fog, picker->backgroundColors[2]);
}

class Touch : public RewardFixture {
 protected:
  void SetUp() override {
    start();
    effect = &component<cf::UiRect>("Touch Effect");
    ripple = &at("Touch Effect/Ripple");
  }
  cf::Vec2 tapAt(cf::Vec2 p) {
    press(p);
    release(p);
    frames(1);
    return effect->anchoredPosition();
  }
  cf::UiRect* effect = nullptr;
  cf::SceneObject* ripple = nullptr;
};

// Placed at (press - half the screen) x 1.1, with half the screen taken at each press.
TEST_F(Touch, TheEffectSitsAtThePressFromTheCentreOfTheScreenAsItIsNow) {
  struct Case {
    cf::Vec2 screen;
    cf::Vec2 press;
    cf::Vec2 placed;
  };
  // With a 540 x 960 screen the centre is (270, 480), so a press at (370, 480) is 100 to the right
  // and lands at 110. On the 1080 wide screen a press at 640 is again 100 from the centre; with
  // the old centre it would land at (640 - 270) x 1.1 = 407.
  const Case cases[] = {{{540, 960}, {270, 480}, {0, 0}},
                        {{540, 960}, {370, 480}, {110, 0}},
                        {{540, 960}, {170, 380}, {-110, -110}},
                        // After a resize the centre moved: an offset taken once is wrong here.
                        {{1080, 960}, {540, 480}, {0, 0}},
                        {{1080, 960}, {640, 480}, {110, 0}},
                        {{800, 600}, {400, 300}, {0, 0}}};
  for (const Case& c : cases) {
    input->setScreenSize(c.screen);
    // One frame passes between the resize and the press, so the session has stepped with the new
    // size.
    frames(1);
    cf::Vec2 placed = tapAt(c.press);
    EXPECT_NEAR(placed.x, c.placed.x, 1e-3) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(placed.y, c.placed.y, 1e-3) << c.screen.x << "x" << c.screen.y;
    EXPECT_TRUE(ripple->activeSelf()) << "the ripple plays at every press";
  }
  seconds(0.5);
  EXPECT_FALSE(ripple->activeSelf()) << "and hides itself";
}

TEST_F(Touch, APressOnTheEffectsAreaStillReachesTheGame) {
  seconds(1.2);  // the launch cup is ready
  // The effect is placed at this same press, 50 from the centre, yet exactly one cup_held line
  // must appear in the trace.
  press({270, 430});
  frames(2);
  EXPECT_EQ(count("cup_held"), 1);
  EXPECT_TRUE(ripple->activeSelf());
  release({270, 430});
  frames(2);
}

}  // namespace
}  // namespace cupfall::testing
