#pragma once
// The reward screens of the clear screen, wired to the stage: a clear's score goes to the
// ranking board; when the board announces the rank-up the ranking sound plays and the reward
// choice opens (the gauge swings, the next button follows); the payout the stage flow starts,
// after next or after the rewarded video, goes to the coin payout, whose end keeps the board's
// scores and moves the flow to the next stage. Every new attempt puts the board, gauge and
// payout back at rest and lets the theme picker draw for the stage number.

#include "model/stage_run.h"
#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/subscription.h"

namespace cf {
class UiText;
}

namespace cupfall {

class GameSound;
class CoinPayout;
class RankingBoard;
class StageFlow;
class ThemePicker;
class Hud;
class VideoGauge;

class RewardScreens : public cf::ComponentOf<RewardScreens> {
 public:
  StageFlow* flow = nullptr;         ///< told of the video's reward and of the payout's end
  Hud* hud = nullptr;                ///< opens the reward choice and shows the next button
  GameSound* sound = nullptr;        ///< plays the ranking sound at the announcement
  RankingBoard* board = nullptr;     ///< takes a clear's score
  VideoGauge* gauge = nullptr;       ///< swings in the reward choice
  CoinPayout* payout = nullptr;      ///< pays the clear's coins
  ThemePicker* themes = nullptr;     ///< draws a theme for every attempt
  cf::UiText* earnedText = nullptr;  ///< the coins of the clear, shown before they fly

  void OnCreate() override;
  /// The first attempt: the theme for the saved stage number.
  void OnStart() override;

 private:
  void observe(StageRun& run);
  void Restart();
  void drawTheme();
  void onScored(int score);
  void onAnnounced();
  void onPayingOut();
  void onPaidOut(int total);
  void showEarned(int coins);

  StageRun* run_ = nullptr;
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> entered_;
  cf::FreshOnCopy<cf::Subscription> scored_;
  cf::FreshOnCopy<cf::Subscription> announced_;
  cf::FreshOnCopy<cf::Subscription> rewarded_;
  cf::FreshOnCopy<cf::Subscription> paymentStarted_;
  cf::FreshOnCopy<cf::Subscription> paidOut_;
};

}  // namespace cupfall
