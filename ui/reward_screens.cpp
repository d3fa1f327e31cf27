#include "ui/reward_screens.h"

#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "presentation/theme_picker.h"
#include "stage/stage_flow.h"
#include "ui/coin_payout.h"
#include "ui/game_sound.h"
#include "ui/hud.h"
#include "ui/ranking_board.h"
#include "ui/video_gauge.h"

namespace cupfall {

void RewardScreens::OnCreate() {
  run_ = &stageRunOf(world());
}

void RewardScreens::OnStart() {
  observe(*run_);
  drawTheme();
}

void RewardScreens::observe(StageRun& run) {
  restarted_ = run.restarted.subscribe([this] { Restart(); });
  scored_ = run.scored.subscribe([this](int score) { onScored(score); });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::PayingOut) onPayingOut();
  });
  if (board) announced_ = board->announced.subscribe([this](int) { onAnnounced(); });
  if (gauge && flow)
    rewarded_ = gauge->rewarded.subscribe([this](int multiplier) { flow->Rewarded(multiplier); });
  if (payout) {
    paymentStarted_ = payout->started.subscribe([this](int coins) { showEarned(coins); });
    paidOut_ = payout->finished.subscribe([this](int total) { onPaidOut(total); });
  }
}

// The model is back at zero and holds the stage number of the attempt to come.
void RewardScreens::Restart() {
  if (payout) payout->reset();
  if (gauge) gauge->reset();
  if (board) board->reset();
  drawTheme();
}

void RewardScreens::drawTheme() {
  if (!themes) return;
  int stage = run_->stageNumber();
  int theme = themes->drawFor(stage);
  // A negative theme means that none was drawn, so there is nothing to trace.
  if (theme >= 0) cf::trace(world(), "theme", {{"stage", stage}, {"theme", theme}});
}

void RewardScreens::onScored(int score) {
  showEarned(run_->coins());
  // Without a board no announcement would come, so the reward choice opens directly.
  if (board) {
    board->score(score);
  } else {
    onAnnounced();
  }
}

void RewardScreens::onAnnounced() {
  if (sound) sound->onRankingSound();
  if (hud) hud->nextDelay();
  if (gauge) gauge->Swing();
}

// After next or after the video's reward: the gauge stops for good and the coins fly.
void RewardScreens::onPayingOut() {
  // The reset also cancels a video request still waiting, which could otherwise bring the next
  // button back during the payout.
  if (gauge) gauge->reset();
  if (payout) payout->pay(run_->payout());
}

// The clear's scores and rank go to the saved state with its coins and the next stage number,
// in the flow's one save: a run stopped during the payout keeps none of them.
void RewardScreens::onPaidOut(int total) {
  if (board) board->keepScores();
  if (flow) flow->paidOut(total);
}

void RewardScreens::showEarned(int coins) {
  if (earnedText) earnedText->text = "+" + std::to_string(coins);
}

}  // namespace cupfall
