// The render cost of a frame with 500, 2000 and 4000 balls (plus boxes, labels and, in the
// trail variants, a trail per ball): gathering alone, and gathering plus drawing on the GPU,
// with the balls drawn both ways side by side: `impostor` 0 the 48-triangle sphere mesh,
// 1 one ray-cast quad a ball.
// Counters: draw calls of the frame and of the instanced meshes (all balls share one).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_frame.h"
#include "platform/render/render_scene.h"
#include "platform/render/text_label.h"
#include "platform/render/trail.h"
#include "platform/window/window.h"
#include "platform/window/window_renderer.h"

namespace cf {
namespace {

Window* gWindow = nullptr;

struct Scene {
  std::vector<SceneObject*> balls;
  std::vector<Vec3> home;
};

// Balls spread over the whole view, boxes and labels like a course section.
Scene build(World& world, int balls, bool trails) {
  Scene s;
  SceneObject& cam = world.create("Camera");
  cam.setPosition({0, -6.5f, -33});
  cam.addComponent<Camera>().backgroundColor = Color::rgba8(120, 170, 230);
  renderSettings(world).fog.enabled = true;
  renderSettings(world).fog.start = 34;
  renderSettings(world).fog.end = 90;
  MaterialRef cube = makeMaterial("Cube", Color::rgba8(250, 250, 255));
  for (int i = 0; i < 6; ++i) {
    SceneObject& b = world.create("Box");
    b.setPosition({i % 2 ? 3.0f : -3.0f, 2.0f - 5.0f * static_cast<float>(i), 0});
    b.setLocalScale({6, 0.6f, 2});
    b.setEulerAngles({0, 0, i % 2 ? 15.0f : -15.0f});
    b.addComponent<MeshRenderer>(PrimitiveMesh::Box, cube);
    if (i < 2) world.create("Label", &b).addComponent<TextLabel>(i ? "X2" : "X3");
  }
  MaterialRef ball = makeMaterial("Ball", Color::rgba8(255, 140, 30));
  MaterialRef trail = makeMaterial("Trail", Color::white(), Shading::Unlit, BlendMode::Alpha);
  Random& random = world.random();
  for (int i = 0; i < balls; ++i) {
    SceneObject& b = world.create("Ball");
    Vec3 at{random.range(-9.0f, 9.0f), random.range(-24.0f, 10.0f), 0};
    b.setPosition(at);
    b.setLocalScale({0.5f, 0.5f, 0.5f});
    b.addComponent<MeshRenderer>(PrimitiveMesh::Sphere, ball);
    if (trails) {
      Trail& t = b.addComponent<Trail>();
      t.material = trail;
      t.time = 0.18f;
      t.startWidth = 0.4f;
      t.startColor = Color::rgba8(255, 230, 200, 200);
      t.endColor = Color::rgba8(255, 230, 200, 0);
    }
    s.balls.push_back(&b);
    s.home.push_back(at);
  }
  return s;
}

// Balls fall in loops, so trails are as long as in play.
void move(Scene& s, double time) {
  for (std::size_t i = 0; i < s.balls.size(); ++i) {
    float phase = static_cast<float>(std::fmod(time * 0.5 + static_cast<double>(i) * 0.013, 1.0));
    s.balls[i]->setPosition(s.home[i] + Vec3{0, -6.0f * phase, 0});
  }
}

void setCounters(benchmark::State& state, const WindowRenderer& r, int balls) {
  state.counters["balls"] = balls;
  state.counters["draw_calls"] = r.stats().drawCalls;
  state.counters["mesh_draw_calls"] = r.stats().meshDrawCalls;
  state.counters["triangles"] = r.stats().triangles;
  int ballDraws = 0;
  for (const MeshBatch& b : r.lastFrame().batches)
    ballDraws += b.mesh == PrimitiveMesh::Sphere;
  state.counters["ball_draw_calls"] = ballDraws;
}

// Everything a frame costs in the window: gathering, drawing, the swap, waiting for the GPU.
void BM_RenderFrame(benchmark::State& state) {
  const int balls = static_cast<int>(state.range(0));
  const bool trails = state.range(1) != 0;
  World world;
  auto& renderer = world.addSystem<WindowRenderer>(world, *gWindow);
  WindowRendererSettings settings;
  settings.devPanel = false;
  settings.gl.sphereImpostors = state.range(2) != 0;
  std::string error;
  if (!renderer.init(settings, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Scene scene = build(world, balls, trails);
  for (int i = 0; i < 20; ++i) {  // warm up: trails fill, buffers grow
    move(scene, world.time().time);
    world.step(1.0f / 60.0f);
  }
  renderer.waitForGpu();
  for (auto _ : state) {
    move(scene, world.time().time);
    world.step(1.0f / 60.0f);
    renderer.waitForGpu();
  }
  setCounters(state, renderer, balls);
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"balls", "trails", "impostor"})
    ->ArgsProduct({{500, 2000, 4000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The CPU side alone: walking the live components into batches, ribbons and glyphs.
void BM_GatherFrame(benchmark::State& state) {
  const int balls = static_cast<int>(state.range(0));
  const bool trails = state.range(1) != 0;
  World world;
  world.addSystem<TrailSystem>(world);
  Scene scene = build(world, balls, trails);
  for (int i = 0; i < 20; ++i) {
    move(scene, world.time().time);
    world.step(1.0f / 60.0f);
  }
  Font font;
  font.load(Font::defaultPath());
  RenderFrame frame;
  for (auto _ : state) {
    buildRenderFrame(world, 540.0f / 960.0f, &font, frame);
    benchmark::DoNotOptimize(frame.batches.data());
  }
  state.counters["balls"] = balls;
  state.counters["draw_calls"] = static_cast<double>(frame.drawCallCount());
}
BENCHMARK(BM_GatherFrame)
    ->ArgNames({"balls", "trails"})
    ->ArgsProduct({{500, 2000, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cf

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "render_bench: render cost per frame for 500, 2000 and 4000 balls.\n"
          "Needs a display; on a machine without one run `xvfb-run -a render_bench` (Mesa's\n"
          "software renderer). BM_RenderFrame times gathering, drawing, the swap and the GPU,\n"
          "balls drawn as meshes (impostor:0) or as ray-cast quads (impostor:1);\n"
          "BM_GatherFrame the CPU gathering alone. Google Benchmark options follow.\n\n");
      benchmark::PrintDefaultHelp();
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  cf::WindowSettings ws;
  ws.title = "render_bench";
  ws.vsync = false;
  ws.resizable = false;
  std::string error;
  auto window = cf::Window::open(ws, &error);
  if (!window) {
    std::fprintf(stderr, "render_bench: %s\n  run it on a display, e.g. xvfb-run -a render_bench\n",
                 error.c_str());
    return 1;
  }
  std::printf("render_bench: %s on %s\n", window->glVersion().c_str(),
              window->videoDriver().c_str());
  cf::gWindow = window.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cf::gWindow = nullptr;
  return 0;
}
