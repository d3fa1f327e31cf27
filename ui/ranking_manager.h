#pragma once
// The ranking board of simulated players. Here a clear's score is taken and the reward choice
// opened at once; the board, its rank-up animation and the saved ranking values arrive with
// the ranking work.

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/subscription.h"

namespace cupfall {

class UIManager;

class RankingManager : public cf::ComponentOf<RankingManager> {
 public:
  UIManager* hud = nullptr;  // opens the reward choice once the score shows (scene, required)
  int lastScore = 0;

  /// Takes the score of a clear (the ball count) and, when its display starts, opens the
  /// reward choice.
  void SetScore(int newScore);
};

/// The rewarded-video multiplier gauge. Here it keeps its multiplier at 2 and shows nothing;
/// the swinging arrow and the video arrive with the reward work.
class RVManager : public cf::ComponentOf<RVManager> {
 public:
  int coinMulValue = 2;
  int gaugeNum = 0;
  bool isClick = false;

  void OnCreate() override;
  void RVMove() {}
  void ResetRV();

 private:
  cf::FreshOnCopy<cf::Subscription> restarted_;
};

}  // namespace cupfall
