// The GL backend through a real X11 window: batching, colours, fog, winding, labels and UI,
// checked on the pixels the window shows.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"
#include "platform/render/text_label.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"
#include "platform/window/screenshot.h"
#include "platform/window/window.h"
#include "platform/window/window_renderer.h"

namespace cf {
namespace {

constexpr int kWidth = 270, kHeight = 480;

// One decoded frame, four bytes a pixel, with the top row first.
struct Pixels {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  // (x, y) from the bottom left, like the engine's screen coordinates.
  Rgba8 at(int x, int y) const {
    // A frame that could not be read is empty: its pixels read as clear, not out of bounds.
    if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
    // The row is flipped because storage starts at the top: in a 270 by 480 frame, at(5, 5) reads
    // row 474, so i = (474 * 270 + 5) * 4 = 511940. The alpha byte is skipped and reported as 255.
    std::size_t i = (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], 255};
  }
};

// Compares each colour channel on its own and ignores alpha. The default tolerance leaves room for
// rounding in blending and shading.
bool near(Rgba8 a, Rgba8 b, int tolerance = 6) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string show(Rgba8 c) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
  return text;
}

// One window serves the whole suite, while each test gets its own world and renderer. The renderer
// holds on to the window, so the window must outlive the worlds: it is deleted in
// TearDownTestSuite, after the last fixture is gone.
class GlRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowSettings s;
    s.title = "window_gl_tests";
    s.width = kWidth;
    s.height = kHeight;
    s.vsync = false;
    s.resizable = false;
    // On failure this stays null and openError_ keeps the reason, which SetUp reports for each
    // test. release() hands ownership to the static pointer, so TearDownTestSuite has to delete
    // it.
    window_ = Window::open(s, &openError_).release();
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(window_, nullptr) << openError_;
    renderer_ = &world.addSystem<WindowRenderer>(world, *window_);
    WindowRendererSettings settings;
    settings.devPanel = false;
    std::string error;
    ASSERT_TRUE(renderer_->init(settings, &error)) << error;
    SceneObject& cam = world.create("Camera");
    // The camera looks along +z from here, so smaller z is nearer and the origin is 10 units away.
    // The depth, fog and culling tests rely on that distance.
    cam.setPosition({0, 0, -10});
    camera = &cam.addComponent<Camera>();
    camera->backgroundColor = Color::rgba8(200, 40, 40);
    camera->backgroundBottomColor = camera->backgroundColor;  // plain, for exact pixels
  }

  // Renders one step and returns what the window showed. The screenshot must be requested before
  // the step, since the step draws the frame and writes the file. The process id in the name keeps
  // test processes running side by side from overwriting each other's picture.
  Pixels frame() {
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-gl_frame.png";
    renderer_->requestScreenshot(path);
    world.step(1.0f / 60.0f);
    Pixels p;
    std::string error;
    // A missing result counts as a failure here. These are EXPECTs because ASSERT needs a function
    // returning void; after a failure the test goes on with an empty frame.
    EXPECT_TRUE(renderer_->screenshotResult().value_or(false)) << renderer_->screenshotError();
    EXPECT_TRUE(readPng(path, p.w, p.h, p.rgba, &error)) << error;
    std::remove(path.c_str());
    return p;
  }

  SceneObject& object(PrimitiveMesh mesh, const MaterialRef& m, Vec3 at, float scale = 1) {
    SceneObject& o = world.create("Thing");
    o.setPosition(at);
    o.setLocalScale({scale, scale, scale});
    o.addComponent<MeshRenderer>(mesh, m);
    return o;
  }

  // Unlit, so a pixel shows the material's own colour and can be compared with exact numbers.
  static MaterialRef flat(Color c) { return makeMaterial("Flat", c, Shading::Unlit); }

  World world;
  Camera* camera = nullptr;
  WindowRenderer* renderer_ = nullptr;
  static Window* window_;
  static std::string openError_;
};
Window* GlRender::window_ = nullptr;
std::string GlRender::openError_;

TEST_F(GlRender, RunsOnARealX11Display) {
  // Not SDL's off-screen fallback: a window on the X server (SDL_GetCurrentVideoDriver).
  EXPECT_EQ(window_->videoDriver(), "x11");
  // The other tests project with kWidth and kHeight and read pixels at the result, which holds
  // only if the drawable has exactly this size.
  EXPECT_EQ(window_->drawableSize(), (Vec2{kWidth, kHeight}));
  if (window_->api() == GlApi::Es30) {
    EXPECT_NE(window_->glVersion().find("OpenGL ES 3"), std::string::npos) << window_->glVersion();
  }
}

TEST_F(GlRender, EveryBallIsInOneDrawCallEitherWay) {
  MaterialRef ball = makeMaterial("Ball", Color::rgba8(255, 140, 30));
  struct Case {
    bool impostors;
    int trianglesPerBall;
  };
  for (Case c : {Case{false, 48}, Case{true, 2}}) {
    for (int n : {500, 4000}) {
      SCOPED_TRACE(std::to_string(n) + (c.impostors ? " impostors" : " meshes"));
      // A separate world and renderer for each case, on the shared window, so the counts hold
      // nothing from the fixture's scene or the previous case.
      World w;
      auto& r = w.addSystem<WindowRenderer>(w, *window_);
      WindowRendererSettings settings;
      settings.devPanel = false;
      settings.gl.sphereImpostors = c.impostors;
      std::string error;
      ASSERT_TRUE(r.init(settings, &error)) << error;
      w.create("Camera").addComponent<Camera>().object().setPosition({0, 0, -30});
      for (int i = 0; i < n; ++i) {
        SceneObject& b = w.create("Ball");
        // A grid 40 balls wide, filled row by row from the bottom left. Ball 3999 is in column 39,
        // row 99, at (7.6, 14.7). The balls share one material, and the camera stands back at z =
        // -30 to take the grid in.
        b.setPosition(
            {static_cast<float>(i % 40) * 0.4f - 8, static_cast<float>(i / 40) * 0.3f - 15, 0});
        b.setLocalScale({0.3f, 0.3f, 0.3f});
        b.addComponent<MeshRenderer>(PrimitiveMesh::Sphere, ball);
      }
      w.step(1.0f / 60.0f);
      EXPECT_EQ(r.stats().meshDrawCalls, 1);
      EXPECT_EQ(r.stats().drawCalls, 3);  // the background, the balls, the frame shown
      EXPECT_EQ(r.stats().instances, n);
      // 4000 balls make 192000 triangles as meshes of 48, but 8000 as impostors of two triangles
      // each.
      EXPECT_EQ(r.stats().triangles, c.trianglesPerBall * n);
    }
  }
}

// A big impostor ball: its outline is a circle of the projected radius, and its depth is the
// sphere's, so a box through its middle hides the ball's centre but not its rim.
TEST_F(GlRender, ImpostorBallsAreRoundWithTheSpheresDepth) {
  object(PrimitiveMesh::Sphere, makeMaterial("Ball", Color::rgba8(40, 90, 250)), {0, 0, 0}, 4);
  Pixels p = frame();
  const Vec3 c = camera->worldToScreenPoint({0, 0, 0}, {kWidth, kHeight});
  const Vec3 edge = camera->worldToScreenPoint({2, 0, 0}, {kWidth, kHeight});
  // The sphere has radius 2 and its centre is 10 away, so the outline is wider than the projected
  // radius by 1 / sqrt(1 - 0.2 * 0.2), about 1.02.
  const float radius = (edge.x - c.x) * 1.02f;  // the silhouette is a little wider in perspective
  // Tells the shaded blue ball from the red background, which has too little blue, and from the
  // white slab added later, which has too much red.
  auto isBall = [](Rgba8 px) { return px.b > 120 && px.r < 150; };
  int wrong = 0;
  // Walks round the outline in 64 steps and reads one pixel 4 inside and one 4 outside it. The gap
  // keeps smoothed edge pixels out of the count. Each misplaced pixel adds one to wrong.
  for (int k = 0; k < 64; ++k) {
    const float a = static_cast<float>(k) * 2 * kPi / 64;
    const int inX = static_cast<int>(c.x + std::cos(a) * (radius - 4));
    const int inY = static_cast<int>(c.y + std::sin(a) * (radius - 4));
    const int outX = static_cast<int>(c.x + std::cos(a) * (radius + 4));
    const int outY = static_cast<int>(c.y + std::sin(a) * (radius + 4));
    wrong += !isBall(p.at(inX, inY)) + isBall(p.at(outX, outY));
  }
  EXPECT_EQ(wrong, 0) << "points off the circle";

  // A thin slab at z = -1 hides the centre (the sphere's front is at -2) only where it is
  // nearer than the sphere: in front of the rim, behind the middle.
  SceneObject& slab = object(PrimitiveMesh::Box, flat(Color::rgba8(250, 250, 250)), {0, 0, -1});
  slab.setLocalScale({8, 0.4f, 0.05f});
  Pixels q = frame();
  // Straight ahead the sphere's surface is at z = -2, nearer than the slab at -1. At 0.97 of the
  // radius it has curved back to about z = -0.85, behind the slab. A flat disc at one depth could
  // not pass both checks.
  EXPECT_TRUE(isBall(q.at(static_cast<int>(c.x), static_cast<int>(c.y)))) << "ball in front";
  const int rimX = static_cast<int>(c.x + radius * 0.97f);
  EXPECT_TRUE(near(q.at(rimX, static_cast<int>(c.y)), {250, 250, 250}, 30))
      << "slab in front of the rim: " << show(q.at(rimX, static_cast<int>(c.y)));
}

// Edges come out smoothed: along a tilted edge between two flat colours some pixels take a
// colour between them, with multisampling and with the post-process alike.
TEST_F(GlRender, EdgesAreSmoothed) {
  // Four samples must select multisampling and one sample the post-process; the same picture is
  // then checked for both.
  for (int samples : {4, 1}) {
    SCOPED_TRACE(samples);
    World w;
    auto& r = w.addSystem<WindowRenderer>(w, *window_);
    WindowRendererSettings settings;
    settings.devPanel = false;
    settings.gl.samples = samples;
    std::string error;
    ASSERT_TRUE(r.init(settings, &error)) << error;
    EXPECT_EQ(r.antialiasing(),
              samples > 1 ? Antialiasing::Multisample : Antialiasing::PostProcess);
    SceneObject& cam = w.create("Camera");
    cam.setPosition({0, 0, -10});
    Camera& view = cam.addComponent<Camera>();
    // Both ends of the background are black, because a gradient would add greys of its own to the
    // count.
    view.backgroundColor = view.backgroundBottomColor = Color::black();
    SceneObject& quad = w.create("Quad");
    quad.setLocalScale({6, 6, 1});
    // The tilt makes the edges cut across pixels. An upright quad could line up with the pixel
    // grid and leave nothing to smooth.
    quad.setEulerAngles({0, 0, 20});
    quad.addComponent<MeshRenderer>(PrimitiveMesh::Quad, flat(Color::white()));
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-gl_edges.png";
    r.requestScreenshot(path);
    w.step(1.0f / 60.0f);
    Pixels p;
    ASSERT_TRUE(readPng(path, p.w, p.h, p.rgba, &error)) << error;
    std::remove(path.c_str());
    int between = 0;
    // The scene is white on black, so the red byte alone tells a grey pixel from either flat
    // colour.
    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
      between += p.rgba[i] > 40 && p.rgba[i] < 215;
    EXPECT_GT(between, 300) << "grey pixels along the quad's edges";
  }
}

TEST_F(GlRender, ScreenAxesAndBackground) {
  const Rgba8 green{20, 220, 60};
  object(PrimitiveMesh::Sphere, flat(Color::rgba8(20, 220, 60)), {2.5f, 3, 0});
  Pixels p = frame();
  ASSERT_EQ(p.w, kWidth);
  const int cx = kWidth / 2, cy = kHeight / 2;
  EXPECT_TRUE(near(p.at(5, 5), {200, 40, 40})) << show(p.at(5, 5));
  // The ball is right of and above the centre, nowhere else.
  auto ballAt = [&](float wx, float wy) {
    Vec3 s = camera->worldToScreenPoint({wx, wy, 0}, {kWidth, kHeight});
    return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // The ball must show at its own projected point, and neither at the points mirrored in x or y
  // nor at the centre. A flipped axis would move it to one of those.
  EXPECT_TRUE(near(ballAt(2.5f, 3), green)) << show(ballAt(2.5f, 3));
  EXPECT_FALSE(near(ballAt(-2.5f, 3), green));
  EXPECT_FALSE(near(ballAt(2.5f, -3), green));
  EXPECT_FALSE(near(p.at(cx, cy), green));
}

TEST_F(GlRender, SharedMaterialColoursByPropertyName) {
  MaterialRef shared = flat(Color::rgba8(20, 220, 60));
  object(PrimitiveMesh::Sphere, shared, {-2, 0, 0}, 2);
  object(PrimitiveMesh::Sphere, shared, {2, 0, 0}, 2);
  auto left = [&](const Pixels& p) {
    Vec3 s = camera->worldToScreenPoint({-2, 0, 0}, {kWidth, kHeight});
    return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  auto right = [&](const Pixels& p) {
    Vec3 s = camera->worldToScreenPoint({2, 0, 0}, {kWidth, kHeight});
    return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  Pixels before = frame();
  EXPECT_TRUE(near(left(before), {20, 220, 60})) << show(left(before));

  // Changes the material after both spheres were created with it. Both must show the new colour in
  // the next frame, which fails if a renderer keeps the colour it started with.
  shared->setColor("_Color", Color::rgba8(30, 60, 250));
  Pixels after = frame();
  EXPECT_TRUE(near(left(after), {30, 60, 250})) << show(left(after));
  EXPECT_TRUE(near(right(after), {30, 60, 250})) << show(right(after));

  // Tint multiplies, emission adds.
  shared->setColor("_TintColor", Color{0.5f, 1, 1, 1});
  shared->setColor("_EmissionColor", Color::rgba8(100, 0, 0));
  Pixels tinted = frame();
  // Red is 30 * 0.5 + 100 = 115. Green and blue have a tint of 1 and no emission, so they stay at
  // 60 and 250.
  EXPECT_TRUE(near(left(tinted), {115, 60, 250})) << show(left(tinted));
}

TEST_F(GlRender, LinearFogAndBackgroundColour) {
  MaterialRef m = flat(Color::rgba8(250, 250, 250));
  object(PrimitiveMesh::Sphere, m, {0, 0, 0}, 3);
  const int cx = kWidth / 2, cy = kHeight / 2;
  // Must be a reference: the later changes to fog have to reach the world's settings before each
  // new frame.
  FogSettings& fog = renderSettings(world).fog;
  fog.color = Color::rgba8(0, 0, 255);
  fog.start = 5;
  fog.end = 12;  // the ball's front is 8.5 from the camera: halfway into the fog
  fog.enabled = true;
  Pixels half = frame();
  // The fog share is (8.5 - 5) / (12 - 5) = 0.5. Red and green fall from 250 to 125, and blue lies
  // midway between 250 and 255.
  EXPECT_TRUE(near(half.at(cx, cy), {125, 125, 252}, 12)) << show(half.at(cx, cy));
  // The ball's front at 8.5 is now past the end of the fog, so the fog colour replaces the ball's
  // completely.
  fog.end = 6;
  camera->backgroundColor = camera->backgroundBottomColor = Color::rgba8(0, 0, 255);
  Pixels full = frame();
  EXPECT_TRUE(near(full.at(cx, cy), {0, 0, 255})) << show(full.at(cx, cy));
  fog.enabled = false;
  Pixels clear = frame();
  EXPECT_TRUE(near(clear.at(cx, cy), {250, 250, 250})) << show(clear.at(cx, cy));
  EXPECT_TRUE(near(clear.at(3, 3), {0, 0, 255}));
}

TEST_F(GlRender, FrontFacesSurviveCulling) {
  // One-sided quads facing the camera: the wrong winding would cull them away.
  object(PrimitiveMesh::Quad, flat(Color::rgba8(240, 240, 0)), {0, 0, 0}, 2);
  SceneObject& away = object(PrimitiveMesh::Quad, flat(Color::rgba8(0, 240, 240)), {0, 3, 0}, 2);
  away.setEulerAngles({0, 180, 0});  // seen from behind
  Pixels p = frame();
  const int cx = kWidth / 2, cy = kHeight / 2;
  EXPECT_TRUE(near(p.at(cx, cy), {240, 240, 0})) << show(p.at(cx, cy));
  Vec3 s = camera->worldToScreenPoint({0, 3, 0}, {kWidth, kHeight});
  // The turned quad shows its back, which is culled, so the red background must be seen where it
  // stands.
  EXPECT_TRUE(near(p.at(static_cast<int>(s.x), static_cast<int>(s.y)), {200, 40, 40}));
}

TEST_F(GlRender, LabelsAndWidgetsReachThePixels) {
  SceneObject& brick = world.create("Label");
  TextLabel& label = brick.addComponent<TextLabel>("XXX");
  label.fontSize = 40;
  label.color = Color::rgba8(255, 255, 255);

  // The fixture adds no Input system, so the UI is given the screen size directly.
  world.addSystem<UiSystem>(world).setFallbackScreen({kWidth, kHeight});
  SceneObject& canvas = world.create("Canvas");
  // With the reference resolution equal to the window, one canvas unit is one pixel. The image
  // then covers x from 10 to 50 and y from 10 to 40, so (20, 20) lies inside and (60, 20) just
  // right of it.
  canvas.addComponent<UiCanvas>().referenceResolution = {kWidth, kHeight};
  SceneObject& corner = world.create("Corner", &canvas);
  UiRect& rect = corner.addComponent<UiRect>();
  rect.setAnchor({0, 0});
  rect.setPivot({0, 0});
  rect.setSizeDelta({40, 30});
  rect.setAnchoredPosition({10, 10});
  corner.addComponent<UiImage>().color = Color::rgba8(10, 10, 10);

  Pixels p = frame();
  EXPECT_TRUE(near(p.at(20, 20), {10, 10, 10})) << show(p.at(20, 20));
  EXPECT_TRUE(near(p.at(60, 20), {200, 40, 40}));
  int white = 0;
  // The label sits at the origin, which projects to the middle of the window, so a band of 60 rows
  // there is searched for white.
  for (int y = kHeight / 2 - 30; y < kHeight / 2 + 30; ++y)
    for (int x = 0; x < kWidth; ++x)
      white += near(p.at(x, y), {255, 255, 255}, 20);
  EXPECT_GT(white, 200);  // three glyphs, 1.6 world units high, in white
  // Three glyphs, each a rectangle of two triangles, give 3 * 6 = 18 indices.
  EXPECT_EQ(renderer_->lastFrame().glyphIndices.size(), 18u);
}

// The desktop fallback context runs the same shaders: a lit impostor ball over the gradient,
// multisampled, comes out in a GL 3.3 core context too.
TEST(GlRenderCore, ImpostorsGradientAndMultisamplingOnDesktopGl) {
  WindowSettings s;
  s.title = "window_gl_tests core";
  s.width = 160;
  s.height = 160;
  s.vsync = false;
  s.resizable = false;
  s.hidden = true;
  s.preferEs = false;
  std::string error;
  auto window = Window::open(s, &error);
  ASSERT_NE(window, nullptr) << error;
  // Window::open may still return another kind of context although ES is not preferred, and the
  // test has nothing to check then.
  if (window->api() != GlApi::Core33) GTEST_SKIP() << "no GL 3.3 core context here";
  // Declared after window, so it is destroyed first, and the renderer inside it goes before the
  // window it draws to.
  World world;
  auto& renderer = world.addSystem<WindowRenderer>(world, *window);
  WindowRendererSettings settings;
  settings.devPanel = false;
  ASSERT_TRUE(renderer.init(settings, &error)) << error;
  EXPECT_EQ(renderer.antialiasing(), Antialiasing::Multisample);
  SceneObject& cam = world.create("Camera");
  cam.setPosition({0, 0, -10});
  Camera& camera = cam.addComponent<Camera>();
  // Only the upper colour is set. The bottom colour keeps its default, which gives the gradient
  // that the fixture's camera switches off.
  camera.backgroundColor = Color::rgba8(200, 40, 40);
  SceneObject& ball = world.create("Ball");
  ball.setLocalScale({3, 3, 3});
  ball.addComponent<MeshRenderer>(PrimitiveMesh::Sphere,
                                  makeMaterial("Ball", Color::rgba8(40, 90, 250)));
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-gl_core.png";
  renderer.requestScreenshot(path);
  world.step(1.0f / 60.0f);
  Pixels p;
  ASSERT_TRUE(readPng(path, p.w, p.h, p.rgba, &error)) << error;
  std::remove(path.c_str());
  // One pixel in the middle of the ball, and two near the left edge, clear of the ball, at the top
  // and bottom of the gradient.
  const Rgba8 centre = p.at(80, 80), top = p.at(3, 156), bottom = p.at(3, 3);
  EXPECT_TRUE(centre.b > 150 && centre.r < 120) << show(centre);
  EXPECT_TRUE(near(top, {200, 40, 40}, 12)) << show(top);
  EXPECT_LT(bottom.r, top.r - 40) << "the gradient darkens downwards: " << show(bottom);
}

}  // namespace
}  // namespace cf
