// Frame cost (physics and game logic) of the game's real scene, headless.
//
// BM_HeldBalls: a stage kept at N balls in play on each solver. Balls pour in above the last
// section's first brick, in its colour and level, as the bricks' own spawns do: into places
// that are already crowded; the bricks multiply them, the goal cup collects hundreds (its
// target is out of reach, so the stage never ends). Median and 95th percentile of the frame.
//
// BM_OverCountStage: a headless stage in the over-count mode: 400 balls
// poured into the last section's brick at a count of 400 start the tally, which the brick
// releases in batches, and several hundred balls pile up in the goal cup until it clears.
//
// One iteration is one 1/60 s frame. The pour happens before the timing starts; the timed
// frames cover the passage through the brick, the release and the pile in the goal cup.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game/game_session.h"
#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "course/brick.h"
#include "course/goal_cup.h"
#include "model/stage_facts.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "registry/game_parts.h"
#include "stage/stage_layout.h"
#include "ui/hud.h"

namespace cupfall {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPoured = 400;
constexpr int kPerFrame = 6;

GameParts& parts(GameSession& session) {
  return *GameParts::of(session.world());
}

int activeBalls(GameSession& session) {
  cf::SceneObject& cup = parts(session).cup->object();
  int n = 0;
  for (int i = 0; i < cup.childCount(); ++i)
    n += cup.child(i)->activeSelf() && cup.child(i)->getComponent<BallState>() ? 1 : 0;
  return n;
}

/// Brings the balls in play to `count`, as poured balls are: none of them is destroyed enough to
/// end the attempt.
void pourIntoPlay(GameSession& session, int count) {
  int delta = count - session.stage().ballsInPlay();
  if (delta != 0) stageFactsOf(session.world())->ballsSpawned(delta);
}

std::unique_ptr<GameSession> pouredStage(cf::SolverKind solver = cf::SolverKind::Ball) {
  SessionOptions o;
  o.physics = solver;
  o.persistent = false;
  o.seed = 5;
  o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  o.beforeLoad = [](cf::KeyValueStore& s) {
    s.setInt("BallStageLevel", 1);  // three sections
    s.setInt("ClearZero", 111);
  };
  auto session = std::make_unique<GameSession>(o, std::make_unique<cf::ScriptedInput>(o.screen));
  for (int f = 0; f < 75; ++f)
    session->step(kFrame);  // the layout marks the last section after 1 s

  // Pour just above the last section's first brick, in its colour.
  int last = 2;
  cf::SceneObject* row = parts(*session).layout->sections[last]->brickRow();
  Brick* brick = row->child(0)->getComponent<Brick>();
  if (brick->isDefault != parts(*session).colours->showsFirstColour())
    parts(*session).colours->switchColour();
  float x = brick->object().position().x;
  float half = brick->object().getComponent<cf::BoxCollider>()->size().x * 0.5f - 0.6f;
  float y = brick->object().position().y + 3.5f;  // below any deflector
  pourIntoPlay(*session, kPoured);
  for (int poured = 0; poured < kPoured;) {
    for (int k = 0; k < kPerFrame && poured < kPoured; ++k, ++poured) {
      BallState* ball = parts(*session).pool->takeBall();
      float t = static_cast<float>(k) / (kPerFrame - 1);
      ball->object().setPosition({x - half + 2 * half * t, y, -1.5f});
      ball->object().setActive(true);
      ball->setLevel(last);
      ball->body->setVelocity({0, -6, 0});
    }
    session->step(kFrame);
  }
  return session;
}

void BM_OverCountStage(benchmark::State& state) {
  auto session = pouredStage();
  Brick* brick = parts(*session).layout->sections[2]->brickRow()->child(0)->getComponent<Brick>();
  double worst = 0;
  int peak = 0;
  int peakAtStart = activeBalls(*session);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    session->step(kFrame);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, ms);
    state.PauseTiming();
    peak = std::max(peak, activeBalls(*session));
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
  state.counters["balls_at_start"] = peakAtStart;
  state.counters["peak_balls"] = peak;
  state.counters["over_count"] = brick->isOverCnt ? 1 : 0;
  state.counters["goal_balls"] = session->stage().arrivals();
  state.counters["ball_count"] = session->stage().ballsInPlay();
}
// 20 s of play at 60 frames a second.
BENCHMARK(BM_OverCountStage)->Iterations(1200)->Unit(benchmark::kMillisecond);

struct HeldResult {
  double median = 0, p95 = 0;
  int balls = 0, goal = 0;
};
std::map<std::pair<int, int>, HeldResult>& heldResults() {
  static std::map<std::pair<int, int>, HeldResult> r;
  return r;
}

// Tops the balls in play up to `target`, at most `perFrame` a frame.
void topUp(GameSession& session, int target, int perFrame, Brick& brick, std::uint32_t& spawned) {
  const cf::Vec3 at = brick.object().position();
  const float half = brick.object().getComponent<cf::BoxCollider>()->size().x * 0.5f - 0.6f;
  for (int k = 0, n = activeBalls(session); k < perFrame && n < target; ++k, ++n) {
    BallState* ball = parts(session).pool->takeBall();
    if (!ball) return;
    // Eight spouts across the brick, so that each pours where the last balls still are.
    const float t = static_cast<float>(spawned++ % 8) / 7.0f;
    ball->object().setPosition({at.x - half + 2 * half * t, at.y + 3.5f, -1.5f});
    ball->object().setActive(true);
    ball->setLevel(2);
    ball->body->setVelocity({0, -6, 0});
  }
}

void BM_HeldBalls(benchmark::State& state) {
  const int target = static_cast<int>(state.range(0));
  const auto solver = state.range(1) ? cf::SolverKind::Ode : cf::SolverKind::Ball;
  auto session = pouredStage(solver);
  parts(*session).goal->targetCnt = 1 << 30;  // the stage never clears
  pourIntoPlay(*session, 1 << 30);
  Brick& brick = *parts(*session).layout->sections[2]->brickRow()->child(0)->getComponent<Brick>();
  std::uint32_t spawned = 0;
  while (activeBalls(*session) < target * 9 / 10) {
    topUp(*session, target, 60, brick, spawned);
    session->step(kFrame);
  }
  for (int f = 0; f < 120; ++f) {
    topUp(*session, target, 60, brick, spawned);
    session->step(kFrame);
  }
  std::vector<double> ms;
  int balls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    topUp(*session, target, 60, brick, spawned);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    session->step(kFrame);
    const double t =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ms.push_back(t);
    state.SetIterationTime(t / 1000);
    state.PauseTiming();
    balls += activeBalls(*session);
    state.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  HeldResult& r = heldResults()[{target, static_cast<int>(state.range(1))}];
  r.median = ms[ms.size() / 2];
  r.p95 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * ms.size())) - 1)];
  r.balls = balls / static_cast<int>(ms.size());
  r.goal = session->stage().arrivals();
  state.counters["median_ms"] = r.median;
  state.counters["p95_ms"] = r.p95;
  state.counters["balls_in_play"] = r.balls;
  state.counters["goal_balls"] = r.goal;
}
// 10 s of play at 60 frames a second; solver 0: ball, 1: ODE.
BENCHMARK(BM_HeldBalls)
    ->ArgsProduct({{1000, 2000, 4000}, {0, 1}})
    ->ArgNames({"N", "ode"})
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void printHeldTable() {
  if (heldResults().empty()) return;
  std::printf(
      "\nThe game scene held at N balls in play: physics and game logic per 1/60 s frame, ms\n\n"
      "| N | ball median | ball p95 | ODE median | ODE p95 | balls in play (ball / ODE) | "
      "in the goal (ball / ODE) |\n|---|---|---|---|---|---|---|\n");
  for (int n : {1000, 2000, 4000}) {
    auto b = heldResults().find({n, 0});
    auto o = heldResults().find({n, 1});
    if (b == heldResults().end() || o == heldResults().end()) continue;
    std::printf("| %d | %.2f | %.2f | %.2f | %.2f | %d / %d | %d / %d |\n", n, b->second.median,
                b->second.p95, o->second.median, o->second.p95, b->second.balls, o->second.balls,
                b->second.goal, o->second.goal);
  }
}

}  // namespace
}  // namespace cupfall

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cupfall::printHeldTable();
  return 0;
}
