// The physics step, timed one step at a time: median and 95th percentile in ms, through the
// physics world ("layer") and straight against ODE ("direct"). The two run the same scene side
// by side, their steps interleaved, so that a busy machine slows both alike.
//
// After the benchmarks a summary table prints the layer's overhead over direct use, the cost
// of 4000 inactive pooled balls next to 500 active ones, and how scene (b) grows with N.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_scenes.h"
#include "direct_scene.h"
#include "layer_scene.h"
#include "platform/physics/ball_backend.h"

namespace cf::bench {
namespace {

constexpr float kStep = kStepSeconds;
constexpr int kStepsPerSecond = static_cast<int>(1 / kStepSeconds + 0.5f);

struct Samples {
  std::vector<double> ms;
  double quantile(double q) const {
    if (ms.empty()) return -1;
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
  }
  double median() const { return quantile(0.5); }
  double p95() const { return quantile(0.95); }
};

/// The rest check of one scene on one solver: how still its balls are, and where.
struct Rest {
  double rms = -1;     // m/s: rms speed of the balls over the steps of the last second
  double asleep = -1;  // share of the balls asleep at the end
  double meanOverlap = 0, worstOverlap = 0;  // mm, over the ball pairs that overlap
  int out = -1;                              // balls outside where the scene keeps them
};

/// Sums the balls' squared speeds over some steps.
class Stillness {
 public:
  void sample(const LayerScene& s) {
    for (std::size_t i = 0; i < s.ballCount(); ++i) {
      const Vec3 v = s.ballVelocity(i);
      sum_ += dot(v, v);
    }
    samples_ += s.ballCount();
  }
  double rms() const { return samples_ ? std::sqrt(sum_ / static_cast<double>(samples_)) : -1; }

 private:
  double sum_ = 0;
  std::size_t samples_ = 0;
};

struct Result {
  Samples first, second;
  Samples ratio;  // first / second, step by step
  std::int64_t firstEntries = 0, secondEntries = 0;
  int awake = 0;
  double collideMs = 0, solveMs = 0;  // direct: per step, by phase
  bool identical = false;             // the two ended with every ball in the same place
  int escaped = -1;                   // cup: balls found outside the cup at the end
  int secondEscaped = -1;
  double overlap = 0, secondOverlap = 0;              // cup: mean depth of touching ball pairs, mm
  double laterOverlap = -1, secondLaterOverlap = -1;  // relay: the same, kSettleSteps later
  Rest rest, secondRest;                              // solver scenes: the rest check
};
std::map<std::string, Result>& results() {
  static std::map<std::string, Result> r;
  return r;
}

template <class F>
double timeMs(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

template <class A, class B>
void warmUp(A& a, B& b, int steps) {
  for (int i = 0; i < steps; ++i) {
    a.step(kStep);
    b.step(kStep);
  }
}

// Steps two scenes in turn, timing each step, the order swapped every step; `first` is the
// one reported as the benchmark's own time.
struct NoHook {
  void operator()(std::int64_t /*step*/, std::int64_t /*steps*/) const {}
};

template <class A, class B, class Hook = NoHook>
void interleave(benchmark::State& state, A& a, B& b, Result& out, Hook after = {}) {
  bool aFirst = true;
  std::int64_t step = 0;
  for (auto _ : state) {
    double ta, tb;
    if (aFirst) {
      ta = timeMs([&] { a.step(kStep); });
      tb = timeMs([&] { b.step(kStep); });
    } else {
      tb = timeMs([&] { b.step(kStep); });
      ta = timeMs([&] { a.step(kStep); });
    }
    aFirst = !aFirst;
    out.first.ms.push_back(ta);
    out.second.ms.push_back(tb);
    out.ratio.ms.push_back(ta / tb);
    state.SetIterationTime(ta / 1000);
    after(step++, state.max_iterations);
  }
  state.counters["first_median_ms"] = out.first.median();
  state.counters["first_p95_ms"] = out.first.p95();
  state.counters["second_median_ms"] = out.second.median();
  state.counters["second_p95_ms"] = out.second.p95();
  state.counters["ratio_median"] = out.ratio.median();
}

bool samePlaces(const LayerScene& layer, const DirectScene& direct, std::size_t balls) {
  for (std::size_t i = 0; i < balls; ++i) {
    if (!(layer.ballPosition(i) == direct.ballPosition(i))) return false;
  }
  return true;
}

std::string key(const char* scene, OdeBroadPhase broadPhase, int n) {
  return std::string(scene) + (broadPhase == OdeBroadPhase::Hash ? "/hash/" : "/sap/") +
         std::to_string(n);
}

OdeBroadPhase broadPhaseOf(const benchmark::State& state) {
  return state.range(1) ? OdeBroadPhase::Hash : OdeBroadPhase::SweepAndPrune;
}

// Measured from 1 s after the drop, while the column lands and the pile settles.
void Cup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const SceneLayout layout = cupScene(n);
  LayerScene layer(layout, 0, broadPhaseOf(state));
  DirectScene direct(layout, broadPhaseOf(state));
  Result& r = results()[key("cup", broadPhaseOf(state), n)];
  warmUp(layer, direct, 50);
  direct.resetPhases();
  interleave(state, layer, direct, r);
  r.awake = layer.stats().awakeBodies;
  r.collideMs = direct.phases().collide / direct.phases().steps;
  r.solveMs = direct.phases().solve / direct.phases().steps;
  r.identical = samePlaces(layer, direct, layout.balls.size());
  r.escaped = 0;
  for (std::size_t i = 0; i < layout.balls.size(); ++i) {
    const Vec3 p = layer.ballPosition(i);
    r.escaped += std::fabs(p.x) > 5 || std::fabs(p.z) > 3 || p.y < 0;
  }
}

// Measured after 5 s, once the balls rain through the pegs steadily.
void Pegs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const SceneLayout layout = pegScene(n);
  LayerScene layer(layout, 0, broadPhaseOf(state));
  DirectScene direct(layout, broadPhaseOf(state));
  Result& r = results()[key("pegs", broadPhaseOf(state), n)];
  warmUp(layer, direct, 250);
  direct.resetPhases();
  interleave(state, layer, direct, r);
  r.firstEntries = layer.entries();
  r.secondEntries = direct.entries();
  r.awake = layer.stats().awakeBodies;
  r.collideMs = direct.phases().collide / direct.phases().steps;
  r.solveMs = direct.phases().solve / direct.phases().steps;
  r.identical = samePlaces(layer, direct, layout.balls.size());
}

// 500 active balls in scene (b), with and without 4000 inactive pooled copies beside them.
// Repeated with fresh worlds, built in either order, since where the objects land in memory
// moves the result by about a percent either way.
void PooledInactive(benchmark::State& state) {
  const SceneLayout layout = pegScene(500);
  static int round = 0;
  std::unique_ptr<LayerScene> plain, pooled;
  if (round++ % 2) {
    plain = std::make_unique<LayerScene>(layout);
    pooled = std::make_unique<LayerScene>(layout, 4000);
  } else {
    pooled = std::make_unique<LayerScene>(layout, 4000);
    plain = std::make_unique<LayerScene>(layout);
  }
  Result& r = results()["pooled"];
  warmUp(*pooled, *plain, 250);
  interleave(state, *pooled, *plain, r);
  r.firstEntries = pooled->entries();
  r.secondEntries = plain->entries();
  r.identical = pooled->stats().bodies == plain->stats().bodies &&
                pooled->stats().colliders == plain->stats().colliders;
}

int outsideCup(const LayerScene& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.ballCount(); ++i) {
    const Vec3 p = s.ballPosition(i);
    n += std::fabs(p.x) > 5 || std::fabs(p.z) > 3 || p.y < 0;
  }
  return n;
}

// Poured balls found outside the relay scene's cup.
int outsideRelayCup(const LayerScene& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.poured(); ++i) {
    const Vec3 p = s.ballPosition(i);
    n += std::fabs(p.x) > 12 || p.y < 0;
  }
  return n;
}

struct Overlap {
  double mean = 0, worst = 0;  // mm
};

// The overlap of the ball pairs that overlap, in mm.
Overlap ballOverlap(const LayerScene& s, float radius) {
  // Each place is read once: a ball's world position is worked out from its scene object.
  std::vector<Vec3> places(s.ballCount());
  for (std::size_t i = 0; i < places.size(); ++i)
    places[i] = s.ballPosition(i);
  double sum = 0, worst = 0;
  int pairs = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Vec3 a = places[i];
    for (std::size_t j = i + 1; j < places.size(); ++j) {
      const float d = (places[j] - a).length();
      if (d < 2 * radius) {
        sum += 2 * radius - d;
        worst = std::max(worst, static_cast<double>(2 * radius - d));
        ++pairs;
      }
    }
  }
  return {pairs ? 1000 * sum / pairs : 0, 1000 * worst};
}

double meanOverlapMm(const LayerScene& s, float radius) {
  return ballOverlap(s, radius).mean;
}

double asleepShare(const LayerScene& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.ballCount(); ++i)
    n += s.ballSleeping(i);
  return s.ballCount() ? static_cast<double>(n) / static_cast<double>(s.ballCount()) : 0;
}

Rest restOf(const LayerScene& s, const Stillness& still, float radius, int out) {
  const Overlap o = ballOverlap(s, radius);
  return {still.rms(), asleepShare(s), o.mean, o.worst, out};
}

// Balls of the peg rain outside its walls or below its catcher.
int outsidePegs(const LayerScene& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.ballCount(); ++i) {
    const Vec3 p = s.ballPosition(i);
    n += std::fabs(p.x) > 10 || p.y < -5;
  }
  return n;
}

int outsidePile(const LayerScene& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.ballCount(); ++i) {
    const Vec3 p = s.ballPosition(i);
    n += std::fabs(p.x) > kPileHalfWidth || p.y < 0;
  }
  return n;
}

/// Samples both scenes over the last second of the timed steps.
struct LastSecond {
  const LayerScene& a;
  const LayerScene& b;
  Stillness& stillA;
  Stillness& stillB;
  void operator()(std::int64_t step, std::int64_t steps) const {
    if (step < steps - kStepsPerSecond) return;
    stillA.sample(a);
    stillB.sample(b);
  }
};

std::string solverKey(const char* scene, int n) {
  return std::string("solvers/") + scene + "/" + std::to_string(n);
}

// The ball solver ("first") against ODE ("second"), both through the physics world, on the
// cup from 1 s after the drop.
void CupSolvers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const SceneLayout layout = cupScene(n);
  LayerScene ball(layout, makeBallBackend());
  LayerScene ode(layout, makeOdeBackend());
  Result& r = results()[solverKey("cup", n)];
  warmUp(ball, ode, 50);
  Stillness stillBall, stillOde;
  interleave(state, ball, ode, r, LastSecond{ball, ode, stillBall, stillOde});
  r.rest = restOf(ball, stillBall, layout.ballRadius, outsideCup(ball));
  r.secondRest = restOf(ode, stillOde, layout.ballRadius, outsideCup(ode));
  r.escaped = outsideCup(ball);
  r.secondEscaped = outsideCup(ode);
  r.overlap = meanOverlapMm(ball, layout.ballRadius);
  r.secondOverlap = meanOverlapMm(ode, layout.ballRadius);
  r.awake = ball.stats().awakeBodies;
}

// The same for the peg rain, from 5 s on.
void PegSolvers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const SceneLayout layout = pegScene(n);
  LayerScene ball(layout, makeBallBackend());
  LayerScene ode(layout, makeOdeBackend());
  Result& r = results()[solverKey("pegs", n)];
  warmUp(ball, ode, 250);
  Stillness stillBall, stillOde;
  interleave(state, ball, ode, r, LastSecond{ball, ode, stillBall, stillOde});
  r.rest = restOf(ball, stillBall, layout.ballRadius, outsidePegs(ball));
  r.secondRest = restOf(ode, stillOde, layout.ballRadius, outsidePegs(ode));
  r.firstEntries = ball.entries();
  r.secondEntries = ode.entries();
  r.awake = ball.stats().awakeBodies;
}

// Untimed steps after the relay pour's timed ones. Its last burst lands about half a second
// before the timed steps end, while the pile still gives under the impact; the overlap taken
// again 2 s later tells a pile that is still recovering from one that rests deep.
constexpr int kSettleSteps = 100;

// The relay pour: a burst every kBurstSteps steps until all N are in, then as long again for
// the pile to settle; the bursts enter inside the timed steps, as the game's do.
void RelaySolvers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const SceneLayout layout = relayScene(n);
  LayerScene ball(layout, makeBallBackend());
  LayerScene ode(layout, makeOdeBackend());
  Result& r = results()[solverKey("relay", n)];
  int step = 0;
  bool ballFirst = true;
  for (auto _ : state) {
    if (step++ % kBurstSteps == 0) {
      ball.pour(kBurst);
      ode.pour(kBurst);
    }
    double tb, to;
    if (ballFirst) {
      tb = timeMs([&] { ball.step(kStep); });
      to = timeMs([&] { ode.step(kStep); });
    } else {
      to = timeMs([&] { ode.step(kStep); });
      tb = timeMs([&] { ball.step(kStep); });
    }
    ballFirst = !ballFirst;
    r.first.ms.push_back(tb);
    r.second.ms.push_back(to);
    r.ratio.ms.push_back(tb / to);
    state.SetIterationTime(tb / 1000);
  }
  r.escaped = outsideRelayCup(ball);
  r.secondEscaped = outsideRelayCup(ode);
  r.overlap = meanOverlapMm(ball, layout.ballRadius);
  r.secondOverlap = meanOverlapMm(ode, layout.ballRadius);
  r.awake = ball.stats().awakeBodies;
  Stillness stillBall, stillOde;
  for (int i = 0; i < kSettleSteps; ++i) {
    ball.step(kStep);
    ode.step(kStep);
    if (i < kSettleSteps - kStepsPerSecond) continue;
    stillBall.sample(ball);
    stillOde.sample(ode);
  }
  r.rest = restOf(ball, stillBall, layout.ballRadius, outsideRelayCup(ball));
  r.secondRest = restOf(ode, stillOde, layout.ballRadius, outsideRelayCup(ode));
  r.laterOverlap = meanOverlapMm(ball, layout.ballRadius);
  r.secondLaterOverlap = meanOverlapMm(ode, layout.ballRadius);
  state.counters["first_median_ms"] = r.first.median();
  state.counters["second_median_ms"] = r.second.median();
}

// The planar pile on one solver, watched from the drop: the step its last ball landed, and the
// rest check at set times after that.
class PileWatch {
 public:
  PileWatch(const SceneLayout& layout, std::unique_ptr<PhysicsBackend> solver)
      : scene_(layout, std::move(solver)),
        landed_(layout.balls.size()),
        radius_(layout.ballRadius),
        pourSpeed_(layout.pourVelocity.y) {}
  LayerScene& scene() { return scene_; }
  bool done() const { return done_; }

  /// After step `step` (counted from the drop), which took `ms`.
  void after(int step, double ms) {
    if (landedStep_ < 0) {
      watchLandings(step);
      return;
    }
    const int since = step - landedStep_;
    if (since >= 2 * kStepsPerSecond && since < 3 * kStepsPerSecond) atThree_.sample(scene_);
    if (since >= 4 * kStepsPerSecond && since < 5 * kStepsPerSecond) {
      atFive_.sample(scene_);
      settled_.ms.push_back(ms);
    }
    if (since == 3 * kStepsPerSecond - 1) asleepAtThree_ = asleepShare(scene_);
    if (since == 5 * kStepsPerSecond - 1) {
      rest_ = restOf(scene_, atFive_, radius_, outsidePile(scene_));
      done_ = true;
    }
  }
  /// Seconds from the drop until the last ball landed.
  double landedAfter() const { return landedStep_ < 0 ? -1 : (landedStep_ + 1) * kStep; }
  double rmsAtThree() const { return atThree_.rms(); }
  double asleepAtThree() const { return asleepAtThree_; }
  /// The rest check 5 s after the last ball landed, over the second before it.
  const Rest& rest() const { return rest_; }
  /// The step in that second, ms.
  const Samples& settled() const { return settled_; }

 private:
  // A ball has landed once it falls at least 1 m/s slower than it would in free fall since it
  // was let in at the pour's speed.
  void watchLandings(int step) {
    while (enteredAt_.size() < scene_.poured())
      enteredAt_.push_back(step);
    for (std::size_t i = 0; i < enteredAt_.size(); ++i) {
      const float freeFall =
          pourSpeed_ - 9.81f * static_cast<float>(step - enteredAt_[i] + 1) * kStep;
      if (landed_[i] || scene_.ballVelocity(i).y < freeFall + 1) continue;
      landed_[i] = true;
      ++landedCount_;
    }
    if (landedCount_ == landed_.size() || step + 1 == kMostLandingSteps) landedStep_ = step;
  }
  static constexpr int kMostLandingSteps = 30 * kStepsPerSecond;

  LayerScene scene_;
  std::vector<bool> landed_;
  std::vector<int> enteredAt_;  // by ball: the step it entered
  std::size_t landedCount_ = 0;
  int landedStep_ = -1;
  float radius_;
  float pourSpeed_;  // m/s, up
  Stillness atThree_, atFive_;
  double asleepAtThree_ = -1;
  Samples settled_;
  Rest rest_;
  bool done_ = false;
};

struct PileResult {
  double landed[2] = {}, rmsAtThree[2] = {}, asleepAtThree[2] = {};
  Rest rest[2];
  Samples settled[2];
};
std::map<int, PileResult>& pileResults() {
  static std::map<int, PileResult> r;
  return r;
}

// The planar pile on both solvers, their steps interleaved, from the drop until 5 s after the
// last ball of each landed. One iteration is the whole run.
void PileSolvers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const SceneLayout layout = pileScene(n);
  PileResult& r = pileResults()[n];
  for (auto _ : state) {
    PileWatch ball(layout, makeBallBackend());
    PileWatch ode(layout, makeOdeBackend());
    PileWatch* both[2] = {&ball, &ode};
    double total = 0;
    for (int step = 0; !ball.done() || !ode.done(); ++step) {
      if (step % kPileRowSteps == 0) {
        ball.scene().pour(kPileRow);
        ode.scene().pour(kPileRow);
      }
      for (int k = 0; k < 2; ++k) {
        PileWatch& w = *both[(k + step) % 2];
        if (w.done()) continue;
        const double ms = timeMs([&] { w.scene().step(kStep); });
        if (&w == &ball) total += ms;
        w.after(step, ms);
      }
    }
    state.SetIterationTime(total / 1000);
    for (int k = 0; k < 2; ++k) {
      r.landed[k] = both[k]->landedAfter();
      r.rmsAtThree[k] = both[k]->rmsAtThree();
      r.asleepAtThree[k] = both[k]->asleepAtThree();
      r.rest[k] = both[k]->rest();
      r.settled[k] = both[k]->settled();
    }
  }
  state.counters["rms_3s"] = r.rmsAtThree[0];
  state.counters["asleep_5s"] = r.rest[0].asleep;
  state.counters["settled_median_ms"] = r.settled[0].median();
  state.counters["ode_rms_3s"] = r.rmsAtThree[1];
}

// A fingerprint of where every ball ended: two runs that moved the balls alike, bit for bit,
// print the same one.
std::string placesFingerprint(const LayerScene& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < s.ballCount(); ++i) {
    const Vec3 p = s.ballPosition(i);
    for (float v : {p.x, p.y, p.z}) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 1099511628211ull;
    }
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The ball solver alone on the cup (range 0) or the pegs (range 1), for quick measurements of
// its own step; the label fingerprints the balls' places after the timed steps.
void BallAlone(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool cup = state.range(1) == 0;
  const SceneLayout layout = cup ? cupScene(n) : pegScene(n);
  LayerScene ball(layout, makeBallBackend());
  for (int i = 0; i < (cup ? 50 : 250); ++i)
    ball.step(kStep);
  Samples samples;
  for (auto _ : state) {
    const double ms = timeMs([&] { ball.step(kStep); });
    samples.ms.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["median_ms"] = samples.median();
  state.counters["p95_ms"] = samples.p95();
  if (cup) {
    state.counters["out"] = outsideCup(ball);
    state.counters["overlap_mm"] = meanOverlapMm(ball, layout.ballRadius);
  }
  state.SetLabel(placesFingerprint(ball));
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int broadPhase : {0, 1}) {
    for (int n : {500, 1000, 2000, 4000})
      b->Args({n, broadPhase});
  }
}

BENCHMARK(Cup)
    ->Apply(sizes)
    ->ArgNames({"N", "hash"})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Pegs)
    ->Apply(sizes)
    ->ArgNames({"N", "hash"})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CupSolvers)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->ArgName("N")
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PegSolvers)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->ArgName("N")
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// 500 balls: ten bursts over 0.2 s each, then 2 s for the pile.
BENCHMARK(RelaySolvers)
    ->Arg(500)
    ->ArgName("N")
    ->Iterations(2 * 500 / kBurst * kBurstSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PileSolvers)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->ArgName("N")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BallAlone)
    ->ArgsProduct({{1000, 2000, 4000}, {0, 1}})
    ->ArgNames({"N", "pegs"})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PooledInactive)
    ->Iterations(1000)
    ->Repetitions(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double percent(double ratio) {
  return (ratio - 1) * 100;
}

void printSolverTable() {
  auto& all = results();
  bool header = false;
  for (const char* scene : {"cup", "pegs", "relay"}) {
    for (int n : {500, 1000, 2000, 4000}) {
      auto it = all.find(solverKey(scene, n));
      if (it == all.end()) continue;
      if (!header) {
        std::printf(
            "\nBall solver against ODE, both through the physics world, one step in ms "
            "(0.02 s steps).\nSpeed-up: the median of the step-by-step ratio ODE / ball.\n\n"
            "| scene | N | ball median | ball p95 | ODE median | ODE p95 | speed-up | "
            "cup, relay: balls out (ball / ODE) | cup, relay: mean overlap mm (ball / ODE) | pegs: "
            "entries "
            "(ball / ODE) |\n|---|---|---|---|---|---|---|---|---|---|\n");
        header = true;
      }
      const Result& r = it->second;
      const bool cup = scene[0] == 'c' || scene[0] == 'r';
      char out[64] = "", overlap[64] = "", entries[64] = "";
      if (cup) {
        std::snprintf(out, sizeof out, "%d / %d", r.escaped, r.secondEscaped);
        if (r.laterOverlap < 0)
          std::snprintf(overlap, sizeof overlap, "%.1f / %.1f", r.overlap, r.secondOverlap);
        else
          std::snprintf(overlap, sizeof overlap, "%.1f / %.1f, 2 s later %.1f / %.1f", r.overlap,
                        r.secondOverlap, r.laterOverlap, r.secondLaterOverlap);
      } else {
        std::snprintf(entries, sizeof entries, "%lld / %lld",
                      static_cast<long long>(r.firstEntries),
                      static_cast<long long>(r.secondEntries));
      }
      std::printf("| %s | %d | %.2f | %.2f | %.2f | %.2f | x%.1f | %s | %s | %s |\n",
                  scene[0] == 'c'   ? "(a) cup"
                  : scene[0] == 'p' ? "(b) pegs"
                                    : "(c) relay pour",
                  n, r.first.median(), r.first.p95(), r.second.median(), r.second.p95(),
                  1 / r.ratio.median(), out, overlap, entries);
    }
  }
}

void printRestTable() {
  auto& all = results();
  bool header = false;
  for (const char* scene : {"cup", "pegs", "relay"}) {
    for (int n : {500, 1000, 2000, 4000}) {
      auto it = all.find(solverKey(scene, n));
      if (it == all.end() || it->second.rest.rms < 0) continue;
      if (!header) {
        std::printf(
            "\nRest check, ball / ODE: rms speed of the balls over the last second (m/s), share "
            "asleep at the end, overlap of touching ball pairs at the end (mm), balls out.\n\n"
            "| scene | N | rms speed | asleep | mean overlap | worst overlap | out |\n"
            "|---|---|---|---|---|---|---|\n");
        header = true;
      }
      const Rest& a = it->second.rest;
      const Rest& b = it->second.secondRest;
      std::printf(
          "| %s | %d | %.4f / %.4f | %.0f%% / %.0f%% | %.1f / %.1f | %.0f / %.0f | %d / %d |\n",
          scene, n, a.rms, b.rms, 100 * a.asleep, 100 * b.asleep, a.meanOverlap, b.meanOverlap,
          a.worstOverlap, b.worstOverlap, a.out, b.out);
    }
  }
  if (pileResults().empty()) return;
  std::printf(
      "\nPlanar pile poured into a cup 80 wide, ball / ODE, timed from the landing of the last "
      "ball: rms "
      "speed over the third second after it and over the fifth (m/s), share asleep 3 s and 5 s "
      "after it, overlap at 5 s (mm), balls out, and the step in the fifth second (ms).\n\n"
      "| N | landed after s | rms at 3 s | rms at 5 s | asleep at 3 s | asleep at 5 s | mean "
      "overlap | worst overlap | out | settled step median |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& [n, r] : pileResults()) {
    std::printf(
        "| %d | %.2f / %.2f | %.4f / %.4f | %.4f / %.4f | %.0f%% / %.0f%% | %.0f%% / %.0f%% | "
        "%.1f / %.1f | %.0f / %.0f | %d / %d | %.3f / %.3f |\n",
        n, r.landed[0], r.landed[1], r.rmsAtThree[0], r.rmsAtThree[1], r.rest[0].rms, r.rest[1].rms,
        100 * r.asleepAtThree[0], 100 * r.asleepAtThree[1], 100 * r.rest[0].asleep,
        100 * r.rest[1].asleep, r.rest[0].meanOverlap, r.rest[1].meanOverlap,
        r.rest[0].worstOverlap, r.rest[1].worstOverlap, r.rest[0].out, r.rest[1].out,
        r.settled[0].median(), r.settled[1].median());
  }
}

void printSummary() {
  printSolverTable();
  printRestTable();
  auto& all = results();
  std::printf(
      "\nPhysics step in ms, median / 95th percentile, 0.02 s steps. Overhead: the median of\n"
      "the step-by-step ratio layer / direct (both run the same steps, interleaved).\n\n");
  std::printf(
      "| scene | broad phase | N | layer median | layer p95 | direct median | direct p95 | "
      "overhead | same motion | direct: contacts / solver |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const char* scene : {"cup", "pegs"}) {
    for (OdeBroadPhase bp : {OdeBroadPhase::SweepAndPrune, OdeBroadPhase::Hash}) {
      for (int n : {500, 1000, 2000, 4000}) {
        auto it = all.find(key(scene, bp, n));
        if (it == all.end()) continue;
        const Result& r = it->second;
        std::printf("| %s | %s | %d | %.2f | %.2f | %.2f | %.2f | %+.1f%% | %s | %.2f / %.2f |\n",
                    scene[0] == 'c' ? "(a) cup" : "(b) pegs",
                    bp == OdeBroadPhase::Hash ? "hash" : "sweep", n, r.first.median(),
                    r.first.p95(), r.second.median(), r.second.p95(), percent(r.ratio.median()),
                    r.identical ? "yes" : "no", r.collideMs, r.solveMs);
      }
    }
  }
  std::printf("\nBalls outside the cup after 7 s:");
  for (OdeBroadPhase bp : {OdeBroadPhase::SweepAndPrune, OdeBroadPhase::Hash}) {
    for (int n : {500, 1000, 2000, 4000}) {
      if (auto it = all.find(key("cup", bp, n)); it != all.end()) {
        std::printf(" %s/%d: %d", bp == OdeBroadPhase::Hash ? "hash" : "sweep", n,
                    it->second.escaped);
      }
    }
  }
  std::printf("\n");
  if (auto it = all.find("pooled"); it != all.end()) {
    const Result& r = it->second;
    std::printf(
        "\nScene (b), 500 active balls, %zu paired steps over 6 fresh worlds: median %.3f ms "
        "alone, %.3f ms beside 4000 inactive pooled balls; step-by-step ratio %+.2f%% "
        "(p95 %.3f vs %.3f); same bodies and colliders in the solver: %s\n",
        r.ratio.ms.size(), r.second.median(), r.first.median(), percent(r.ratio.median()),
        r.second.p95(), r.first.p95(), r.identical ? "yes" : "no");
  }
  for (OdeBroadPhase bp : {OdeBroadPhase::SweepAndPrune, OdeBroadPhase::Hash}) {
    std::printf("\nScene (b) growth with N, %s broad phase (medians, against N = 500):\n",
                bp == OdeBroadPhase::Hash ? "hash" : "sweep");
    auto base = all.find(key("pegs", bp, 500));
    for (int n : {500, 1000, 2000, 4000}) {
      auto it = all.find(key("pegs", bp, n));
      if (it == all.end() || base == all.end()) continue;
      const Result& r = it->second;
      const Result& b = base->second;
      std::printf(
          "  N = %4d (x%d): layer x%.2f (%.2f us/ball), direct x%.2f; direct contacts "
          "x%.2f, solver x%.2f; entries counted: layer %lld, direct %lld\n",
          n, n / 500, r.first.median() / b.first.median(), 1000 * r.first.median() / n,
          r.second.median() / b.second.median(), r.collideMs / b.collideMs, r.solveMs / b.solveMs,
          static_cast<long long>(r.firstEntries), static_cast<long long>(r.secondEntries));
    }
  }
  std::printf("\n");
}

}  // namespace
}  // namespace cf::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cf::bench::printSummary();
  return 0;
}
