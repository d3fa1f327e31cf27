#pragma once
// The stage flow: the one writer of the stage model. Course elements report facts to it (balls
// spawned, destroyed, caught, arrived; the launch cup held and released; the goal cup settled);
// it decides how the stage goes on: the fail when no ball is left or too few arrived, the clear
// 2 s after the clear action, the payout after the clear screen's next press or the rewarded
// video, and the two transitions between stages, the retry and the next stage. A clear is
// paid once and advances once, whatever is pressed when. It also stands game time still while
// an interstitial covers the screen.

#include <string>

#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"
#include "platform/sdk/ad_mediation.h"

namespace cupfall {

class StageLayout;

class StageFlow : public cf::ComponentOf<StageFlow>, public StageFacts {
 public:
  StageLayout* layout = nullptr;  ///< the stage layout: stage number and course (scene, required)
  cf::Wait wait{2.0f};            ///< the pause at the end of the retry routine
  bool isReset = false;           ///< a retry is in progress; further presses are ignored

  /// Created first: the course elements enabled while the scene loads read the stage number
  /// the flow puts in the model when it is created, and the flow subscribes to the
  /// interstitial notifications before the publisher's components do.
  int executionOrder() const override { return -1000; }
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  // --- facts from the course elements ---
  void cupFilled(int count, cf::SceneObject* lead) override;
  void ballsSpawned(int count) override;
  void ballMultiplied() override;
  void ballDestroyed() override;
  void ballCaught() override;
  void ballArrived() override;
  void cupHeld() override;
  void cupReleased() override;
  void goalSettled(const char* cause) override;
  void goalTargetReached() override;
  void ballsHeld() override;
  void wallBroke() override;
  void ballCountSet(int count) override;
  void relayCupWaits(bool waits) override;
  void relayCupCaught() override;
  void relayCupFilled(cf::SceneObject* cup) override;
  void relayCupReady() override;
  void relayCupHeld() override;
  void relayCupSpraying() override;
  void relayCupSprayed(cf::SceneObject* cup) override;

  // --- the player's choices ---
  /// The retry button's press, with the button's own object (hidden at once).
  void retry(cf::SceneObject* button);
  /// The clear screen's next press: an interstitial from the third stage on when the pacing
  /// allows, then the payout (when the interstitial closes). Ignored once the payout started.
  void next();
  /// The rewarded video paid: the clear's coins times `multiplier` are paid instead. Ignored
  /// unless the clear screen is up and unpaid.
  void Rewarded(int multiplier);
  /// The payout has ended with `total` coins saved: the next stage. Ignored unless paying out.
  void paidOut(int total);

  const StageRun& run() const { return *run_; }

 private:
  void addBalls(int delta);
  void enter(StagePhase phase);
  void fail();
  void end(bool cleared);
  void earnCoinAt(int arrivals);
  void clear();
  void payOut(int coins);
  void nextStage();
  void restart();
  void resetCounts();
  void onInterstitialShown();
  void onInterstitialClosed();
  cf::Routine retryDelay();
  cf::Routine clearDelay();

  StageRun* run_ = nullptr;
  bool payoutAwaitsInterstitial_ = false;  // the next press asked for an interstitial
  /// The ad SDK outlives the scene: its interstitial notifications end with the flow.
  cf::FreshOnCopy<cf::Subscription> interstitialDisplayed_;
  cf::FreshOnCopy<cf::Subscription> interstitialHidden_;
  cf::FreshOnCopy<cf::Subscription>
      interstitialDisplayFailed_;  // an interstitial that fails to open resumes
};

}  // namespace cupfall
