// Frame cost of the engine core with and without 4000 inactive pooled objects.
//
// The pool keeps 4000 balls as inactive copies of a template. They must cost nothing per
// frame: the world only walks live components, routines and tweens.

#include <benchmark/benchmark.h>

#include "platform/core/tween.h"
#include "platform/core/world.h"

namespace cf {
namespace {

class Spinner : public ComponentOf<Spinner> {
 public:
  void OnUpdate() override { angle += world().time().deltaTime * 90.0f; }
  float angle = 0;
};

class Grower : public ComponentOf<Grower> {
 public:
  void OnEnable() override { startRoutine(Grow()); }
  Routine Grow() {
    for (;;) {
      co_await Wait{0.05f};
      size += 0.01f;
    }
  }
  float size = 0;
};

// A playing scene: 200 active objects with an update, a routine and a tween each.
void buildActiveScene(World& world) {
  for (int i = 0; i < 200; ++i) {
    SceneObject& o = world.create("active");
    o.addComponent<Spinner>();
    o.addComponent<Grower>();
    moveTo(o, {0, static_cast<float>(i), 0}, 1000.0f);
  }
}

void buildInactivePool(World& world, int count) {
  SceneObject& parent = world.create("pool");
  SceneObject& tmpl = world.create("ball");
  tmpl.addComponent<Spinner>();
  tmpl.addComponent<Grower>();
  world.create("trail", &tmpl);
  tmpl.setActive(false);
  for (int i = 0; i < count; ++i)
    world.copy(tmpl, &parent, {0, 0, 0}, Quat{});
}

void BM_Frame(benchmark::State& state) {
  World world;
  buildActiveScene(world);
  buildInactivePool(world, static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i)
    world.step(1.0f / 60.0f);
  for (auto _ : state)
    world.step(1.0f / 60.0f);
  state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_Frame)
    ->Arg(0)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace cf

BENCHMARK_MAIN();
