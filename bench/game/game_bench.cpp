// Frame cost (physics and game logic) of a headless stage in the over-count mode: 400 balls
// poured into the last section's brick at a count of 400 start the tally, which the brick
// releases in batches, and several hundred balls pile up in the goal cup until it clears.
//
// One iteration is one 1/60 s frame. The pour happens before the timing starts; the timed
// frames cover the passage through the brick, the release and the pile in the goal cup.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/game/game_session.h"
#include "balls/ball_controller.h"
#include "balls/ball_move.h"
#include "balls/ball_pool.h"
#include "course/calc_brick.h"
#include "course/goal_check.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "stage/stage_manager.h"
#include "ui/ui_manager.h"

namespace cupfall {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPoured = 400;
constexpr int kPerFrame = 6;

int activeBalls() {
  cf::SceneObject& cup = BallMove::instance->object();
  int n = 0;
  for (int i = 1; i < cup.childCount(); ++i)
    n += cup.child(i)->activeSelf() ? 1 : 0;
  return n;
}

std::unique_ptr<GameSession> pouredStage() {
  SessionOptions o;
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
  cf::SceneObject* row = StageManager::instance->stageList[last]->BrickRow();
  CalcBrick* brick = row->child(0)->getComponent<CalcBrick>();
  if (brick->isDefault != BallController::instance->GetBallColor())
    BallController::instance->ChangeColor();
  float x = brick->object().position().x;
  float half = brick->object().getComponent<cf::BoxCollider>()->size().x * 0.5f - 0.6f;
  float y = brick->object().position().y + 3.5f;  // below any deflector
  UIManager::instance->SetNewBallCount(kPoured);
  for (int poured = 0; poured < kPoured;) {
    for (int k = 0; k < kPerFrame && poured < kPoured; ++k, ++poured) {
      BallState* ball = BallPoolingManager::instance->GetBall();
      float t = static_cast<float>(k) / (kPerFrame - 1);
      ball->object().setPosition({x - half + 2 * half * t, y, -1.5f});
      ball->object().setActive(true);
      ball->SetCalcLevel(last);
      ball->myRb->setVelocity({0, -6, 0});
    }
    session->step(kFrame);
  }
  return session;
}

void BM_OverCountStage(benchmark::State& state) {
  auto session = pouredStage();
  CalcBrick* brick =
      StageManager::instance->stageList[2]->BrickRow()->child(0)->getComponent<CalcBrick>();
  double worst = 0;
  int peak = 0;
  int peakAtStart = activeBalls();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    session->step(kFrame);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, ms);
    state.PauseTiming();
    peak = std::max(peak, activeBalls());
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
  state.counters["balls_at_start"] = peakAtStart;
  state.counters["peak_balls"] = peak;
  state.counters["over_count"] = brick->isOverCnt ? 1 : 0;
  state.counters["goal_balls"] = GoalCheck::instance->currentCnt;
  state.counters["ball_count"] = UIManager::instance->GetBallCount();
}
// 20 s of play at 60 frames a second.
BENCHMARK(BM_OverCountStage)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cupfall

BENCHMARK_MAIN();
