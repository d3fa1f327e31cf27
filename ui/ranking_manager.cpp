/*
 * Keeps the latest score, traces it and moves the HUD straight on to its next-button delay; the
 * gauge values return to multiplier 2 whenever a stage restarts.
 */
#include "ui/ranking_manager.h"

#include "model/stage_run.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "ui/ui_manager.h"

namespace cupfall {

void RankingManager::SetScore(int newScore) {
  lastScore = newScore;
  cf::trace(world(), "ranking_score", {{"score", newScore}});
  if (hud) hud->NextDelay();
}

void RVManager::OnCreate() {
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { ResetRV(); });
}

void RVManager::ResetRV() {
  isClick = false;
  coinMulValue = 2;
  gaugeNum = 0;
}

}  // namespace cupfall
