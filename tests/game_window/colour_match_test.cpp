// The game's colours as a player sees them: each ball colour and the bricks it passes through
// come out of the renderer as the same colour, over the theme's background and over black and
// white; the danger cones come out red, far from both ball colours. Drawn with the scene's own
// materials (assets/scenes/game.json) in a real window.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/data_value.h"
#include "platform/window/screenshot.h"
#include "platform/window/window.h"
#include "platform/window/window_renderer.h"

namespace cf {
namespace {

constexpr int kWidth = 200, kHeight = 200;

// "#RRGGBB" or "#RRGGBBAA".
Color hex(const std::string& text) {
  // Channels sscanf does not reach keep these starting values, so "#3A64A0" gives 58, 100, 160 and
  // stays opaque with a = 255.
  unsigned r = 0, g = 0, b = 0, a = 255;
  std::sscanf(text.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a);
  return Color::rgba8(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                      static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a));
}

// A material of the scene file, with the colour properties the renderer reads.
MaterialRef sceneMaterial(const DataValue& materials, const std::string& name) {
  MaterialRef m = makeMaterial(name);
  const DataValue* d = materials.find(name);
  // A name the file lacks gives the material as makeMaterial built it; nothing fails here.
  if (!d) return m;
  for (const char* property : {"_Color", "_EmissionColor"}) {
    if (const DataValue* c = d->find(property)) m->setColor(property, hex(c->asText()));
  }
  if (const DataValue* blend = d->find("blend"); blend && blend->asText() == "alpha")
    m->blend = BlendMode::Alpha;
  return m;
}

struct Hsv {
  float hue = 0, saturation = 0, value = 0;  // degrees, 0..1, 0..1
};

// Worked example: 255, 128, 0 has span 1, so saturation and value are 1 and the hue is 60 * 0.502,
// about 30 degrees.
Hsv toHsv(Rgba8 c) {
  const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), span = hi - lo;
  Hsv h{0, hi > 0 ? span / hi : 0, hi};
  // A grey has no hue. Returning here avoids dividing by a zero span and leaves hue 0, the same
  // number as red.
  if (span <= 0) return h;
  // Adding 6 before fmod keeps the hue from going negative: red 1, green 0, blue 0.5 gives 5.5 *
  // 60 = 330. When two channels tie for the highest, the later branch overwrites the earlier one
  // with the same angle.
  if (hi == r) h.hue = 60 * std::fmod((g - b) / span + 6, 6.0f);
  if (hi == g) h.hue = 60 * ((b - r) / span + 2);
  if (hi == b) h.hue = 60 * ((r - g) / span + 4);
  return h;
}

// Hues lie on a circle, so the shorter way round counts: 350 and 10 are 20 apart, not 340.
float hueApart(float a, float b) {
  float d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

class ColourMatch : public ::testing::Test {
 protected:
  // One window serves the whole suite. If opening fails, window_ stays null and openError_ is what
  // the test reports.
  static void SetUpTestSuite() {
    WindowSettings s;
    s.title = "colour_match";
    s.width = kWidth;
    s.height = kHeight;
    s.vsync = false;
    s.resizable = false;
    window_ = Window::open(s, &openError_).release();
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  // The centre pixel of one object drawn alone over `background`.
  Rgba8 shown(PrimitiveMesh mesh, const MaterialRef& material, Color background) {
    // The world and its renderer last only for this call, while the window they draw into outlives
    // them.
    World world;
    auto& renderer = world.addSystem<WindowRenderer>(world, *window_);
    WindowRendererSettings settings;
    settings.devPanel = false;
    std::string error;
    EXPECT_TRUE(renderer.init(settings, &error)) << error;
    SceneObject& cam = world.create("Camera");
    cam.setPosition({0, 0, -10});
    Camera& camera = cam.addComponent<Camera>();
    // Both ends of the background get the same colour, so no gradient can change what lies behind
    // the object.
    camera.backgroundColor = camera.backgroundBottomColor = background;
    SceneObject& thing = world.create("Thing");
    thing.setLocalScale({3, 3, 3});
    thing.addComponent<MeshRenderer>(mesh, material);
    // The process id keeps test processes running at the same time from overwriting each other's
    // picture.
    const std::string path =
        ::testing::TempDir() + std::to_string(::getpid()) + "-colour_match.png";
    // The request must come before the step: that step draws the frame and writes the file read
    // next.
    renderer.requestScreenshot(path);
    world.step(1.0f / 60.0f);
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    EXPECT_TRUE(readPng(path, w, h, px, &error)) << error;
    std::remove(path.c_str());
    // Four bytes a pixel, row by row: at 200 x 200 the centre starts at (100 * 200 + 100) * 4 =
    // 80400.
    const std::size_t i = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
    return {px[i], px[i + 1], px[i + 2], 255};
  }

  static Window* window_;
  static std::string openError_;
};
Window* ColourMatch::window_ = nullptr;
std::string ColourMatch::openError_;

TEST_F(ColourMatch, BallsAndTheirBricksShareAColourAndDangerIsRed) {
  ASSERT_NE(window_, nullptr) << openError_;
  const DataValue scene =
      loadDataFile(std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json");
  const DataValue& materials = *scene.find("materials");
  const Color backgrounds[] = {hex("#3A64A0"), hex("#15223F"), Color::black(), Color::white()};
  float ballHues[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("colour " + std::to_string(k));
    const MaterialRef ball = sceneMaterial(materials, "Ball Colour " + std::to_string(k));
    const MaterialRef brick = sceneMaterial(materials, "Brick " + std::to_string(k));
    for (Color background : backgrounds) {
      const Hsv b = toHsv(shown(PrimitiveMesh::Sphere, ball, background));
      const Hsv r = toHsv(shown(PrimitiveMesh::Box, brick, background));
      EXPECT_LT(hueApart(b.hue, r.hue), 12) << b.hue << " vs " << r.hue;
      EXPECT_GT(r.saturation, 0.6f) << "the brick stays vivid";
      EXPECT_NEAR(r.value, b.value, 0.2f) << "as bright as its balls";
      // Each background overwrites the last, so the cone is compared with the hue seen over white.
      ballHues[k] = b.hue;
    }
  }
  const Hsv cone =
      toHsv(shown(PrimitiveMesh::Cone, sceneMaterial(materials, "Cone"), Color::black()));
  EXPECT_LT(hueApart(cone.hue, 0), 15) << "danger is red: " << cone.hue;
  EXPECT_GT(cone.saturation, 0.6f);
  for (float hue : ballHues)
    EXPECT_GT(hueApart(cone.hue, hue), 20) << "and no ball colour";
}

}  // namespace
}  // namespace cf
