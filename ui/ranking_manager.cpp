#include "ui/ranking_manager.h"

#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "stage/game_event_manager.h"
#include "ui/ui_manager.h"

namespace cupfall {

void RankingManager::SetScore(int newScore) {
  lastScore = newScore;
  cf::trace(world(), "ranking_score", {{"score", newScore}});
  if (UIManager::instance) UIManager::instance->NextDelay();
}

void RVManager::OnCreate() {
  claimInstance();
  if (GameEventManager::instance) {
    GameEventManager::instance->resetStage.subscribe([this] { ResetRV(); }, this);
  }
}

void RVManager::ResetRV() {
  isClick = false;
  coinMulValue = 2;
  gaugeNum = 0;
}

}  // namespace cupfall
