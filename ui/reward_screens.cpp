#include "ui/reward_screens.h"

#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "presentation/theme_picker.h"
#include "stage/stage_flow.h"
#include "ui/audio_manager.h"
#include "ui/coin_payout.h"
#include "ui/ranking_board.h"
#include "ui/ui_manager.h"
#include "ui/video_gauge.h"

namespace cupfall {

void RewardScreens::OnCreate() {
  run_ = &stageRunOf(world());
}

void RewardScreens::OnStart() {
  observe(*run_);
  DrawTheme();
}

void RewardScreens::observe(StageRun& run) {
  restarted_ = run.restarted.subscribe([this] { Restart(); });
  scored_ = run.scored.subscribe([this](int score) { OnScored(score); });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::PayingOut) OnPayingOut();
  });
  if (board) announced_ = board->announced.subscribe([this](int) { OnAnnounced(); });
  if (gauge && flow)
    rewarded_ = gauge->rewarded.subscribe([this](int multiplier) { flow->Rewarded(multiplier); });
  if (payout) {
    paymentStarted_ = payout->started.subscribe([this](int coins) { ShowEarned(coins); });
    if (flow) paidOut_ = payout->finished.subscribe([this](int total) { flow->PaidOut(total); });
  }
}

// The model is back at zero and holds the stage number of the attempt to come.
void RewardScreens::Restart() {
  if (payout) payout->Reset();
  if (gauge) gauge->Reset();
  if (board) board->Reset();
  DrawTheme();
}

void RewardScreens::DrawTheme() {
  if (!themes) return;
  int stage = run_->stageNumber();
  int theme = themes->DrawFor(stage);
  if (theme >= 0) cf::trace(world(), "theme", {{"stage", stage}, {"theme", theme}});
}

void RewardScreens::OnScored(int score) {
  ShowEarned(run_->coins());
  if (board) {
    board->Score(score);
  } else {
    OnAnnounced();
  }
}

void RewardScreens::OnAnnounced() {
  if (sound) sound->OnRankingSound();
  if (hud) hud->NextDelay();
  if (gauge) gauge->Swing();
}

// After next or after the video's reward: the gauge stops for good and the coins fly.
void RewardScreens::OnPayingOut() {
  if (gauge) gauge->Reset();
  if (payout) payout->Pay(run_->payout());
}

void RewardScreens::ShowEarned(int coins) {
  if (earnedText) earnedText->text = "+" + std::to_string(coins);
}

}  // namespace cupfall
