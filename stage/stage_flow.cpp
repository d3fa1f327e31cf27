#include "stage/stage_flow.h"

#include <algorithm>

#include "model/tuning.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/key_value_store.h"
#include "services/ads_manager.h"
#include "services/custom_review_manager.h"
#include "services/events_manager.h"
#include "services/time_interstitial_shower.h"
#include "stage/saved_keys.h"
#include "stage/stage_layout.h"

namespace cupfall {

namespace {
void traceNotification(cf::World& world, const char* name) {
  cf::trace(world, "notification", {{"name", std::string(name)}});
}
}  // namespace

// ---------------------------------------------------------------- start-up

void StageFlow::OnCreate() {
  run_ = &stageRunOf(world());
  // A reloaded scene starts a new attempt on the model its world kept.
  resetCounts();
  world().provide<StageFacts>(this);
  if (auto* store = world().service<cf::KeyValueStore>())
    run_->coinTotal_ = store->getInt(keys::kCoinCount, 0);
  // Course elements enabled while the scene loads read the stage number already.
  run_->stageNumber_ = layout ? layout->readStageNumber() : 0;
  if (layout) run_->firstDrawnStage_ = layout->firstDrawnStage();
  if (auto* ads = world().service<cf::AdMediationSdk>()) {
    interstitialDisplayed_ = ads->interstitialDisplayed.subscribe(
        [this](const std::string&, const cf::AdInfo&) { onInterstitialShown(); });
    interstitialHidden_ = ads->interstitialHidden.subscribe(
        [this](const std::string&, const cf::AdInfo&) { onInterstitialClosed(); });
    // An interstitial that fails to open is never reported hidden: resume the game here.
    interstitialDisplayFailed_ = ads->interstitialDisplayFailed.subscribe(
        [this](const std::string&, const cf::AdError&, const cf::AdInfo&) {
          onInterstitialClosed();
        });
  }
}

void StageFlow::OnStart() {
  run_->phase_ = StagePhase::Ready;
}

void StageFlow::OnDestroy() {
  if (world().service<StageFacts>() == this) world().provide<StageFacts>(nullptr);
}

// ---------------------------------------------------------------- balls in play

void StageFlow::addBalls(int delta) {
  run_->ballsInPlay_ += delta;
  // An addition that leaves no ball in play ends the attempt.
  if (run_->ballsInPlay_ == 0) fail();
}

void StageFlow::cupFilled(int count, cf::SceneObject* lead) {
  if (lead) run_->cupFilled.raise(lead);
  addBalls(count);
}

void StageFlow::ballMultiplied() {
  run_->multiplied.raise();
}

void StageFlow::ballsSpawned(int count) {
  addBalls(count);
}

void StageFlow::ballDestroyed() {
  addBalls(-1);
}

void StageFlow::ballCaught() {
  run_->caughtBalls_ += 1;
}

void StageFlow::cupHeld() {
  run_->cupTaken.raise();
}

void StageFlow::cupReleased() {
  enter(StagePhase::Pouring);
}

// ---------------------------------------------------------------- the goal cup

void StageFlow::ballArrived() {
  int arrivals = ++run_->arrivals_;
  // From the first arrival on, only the last section's pattern stays in view.
  if (arrivals == 1 && layout) layout->hideUpperPatterns();
  run_->arrived.raise(arrivals);
  earnCoinAt(arrivals);
}

void StageFlow::earnCoinAt(int arrivals) {
  if (!Tuning::of(world()).earnsCoin(arrivals)) return;
  run_->coins_ += 1;
  run_->coinEarned.raise(run_->coins_);
}

void StageFlow::ballsHeld() {
  fail();
}

void StageFlow::wallBroke() {
  run_->wallBroke.raise();
}

void StageFlow::ballCountSet(int count) {
  run_->ballsInPlay_ = count;
}

void StageFlow::relayCupWaits(bool waits) {
  run_->relayCupsWaiting_ = std::max(run_->relayCupsWaiting_ + (waits ? 1 : -1), 0);
}

void StageFlow::relayCupCaught() {
  run_->relayCaught.raise();
}

void StageFlow::relayCupFilled(cf::SceneObject* cup) {
  run_->relayFilled.raise(cup);
}

void StageFlow::relayCupReady() {
  run_->relayReady.raise();
}

void StageFlow::relayCupHeld() {
  run_->relayTaken.raise();
}

void StageFlow::relayCupSpraying() {
  run_->relaySpraying.raise();
}

void StageFlow::relayCupSprayed(cf::SceneObject* cup) {
  run_->relaySprayed.raise(cup);
}

void StageFlow::goalTargetReached() {
  run_->goalFilled.raise();
}

void StageFlow::goalSettled(const char* cause) {
  // A goal cup that settles after the attempt ended (its last ball destroyed) has nothing to
  // decide.
  if (run_->over_) return;
  world().setFixedDeltaTime(Tuning::of(world()).physicsStep);
  // The balls still counted in play that never arrived are lost.
  run_->lostBalls_ = run_->ballsInPlay_ - run_->arrivals_;
  run_->ballsInPlay_ = run_->arrivals_;
  cf::trace(world(), "clear_action",
            {{"arrivals", run_->arrivals_},
             {"balls", run_->ballsInPlay_},
             {"cause", std::string(cause)}});
  if (run_->arrivals_ < Tuning::of(world()).clearMinimum) {
    fail();
    return;
  }
  enter(StagePhase::Settling);
  startRoutine(clearDelay(), "clearDelay");
}

cf::Routine StageFlow::clearDelay() {
  co_await cf::Wait{Tuning::of(world()).clearDelay};
  clear();
}

// ---------------------------------------------------------------- ends of an attempt

void StageFlow::enter(StagePhase phase) {
  run_->phase_ = phase;
  run_->entered.raise(phase);
}

void StageFlow::end(bool cleared) {
  if (run_->over_) return;
  run_->over_ = true;
  run_->ended.raise(cleared);
}

void StageFlow::fail() {
  // One fail per attempt: a stall noticed after the last ball went fails nothing more.
  if (run_->over_) return;
  enter(StagePhase::Failed);
  end(false);
}

void StageFlow::clear() {
  traceNotification(world(), "clearStage");
  run_->score_ = run_->ballsInPlay_;
  enter(StagePhase::Cleared);
  end(true);
  run_->scored.raise(run_->score_);
}

// ---------------------------------------------------------------- retry

void StageFlow::retry(cf::SceneObject* button) {
  if (isReset) return;
  if (button) button->setActive(false);
  isReset = true;
  startRoutine(retryDelay(), "retryDelay");
}

cf::Routine StageFlow::retryDelay() {
  restart();
  co_await wait;
  isReset = false;
}

void StageFlow::resetCounts() {
  run_->phase_ = StagePhase::Ready;
  run_->ballsInPlay_ = 0;
  run_->arrivals_ = 0;
  run_->lostBalls_ = 0;
  run_->caughtBalls_ = 0;
  run_->coins_ = 0;
  run_->payout_ = 0;
  run_->over_ = false;
  payoutAwaitsInterstitial_ = false;
}

void StageFlow::restart() {
  traceNotification(world(), "resetStage");
  resetCounts();
  if (layout) {
    run_->stageNumber_ = layout->stageNumber;
    run_->firstDrawnStage_ = layout->firstDrawnStage();
  }
  run_->restarted.raise();
}

// ---------------------------------------------------------------- next and payout

void StageFlow::next() {
  // A next button shown again during the payout (its delay runs on) asks for no interstitial.
  if (run_->phase_ != StagePhase::Cleared || payoutAwaitsInterstitial_) return;
  // A scene without the publisher layer has no ads: the payout comes at once.
  auto* ads = world().service<Vantora::AdsManager>();
  auto* pacing = world().service<Vantora::TimeInterstitialShower>();
  bool ready = ads && ads->IsInterstitialReady();
  if (ready && run_->stageNumber_ >= 2 && pacing) {
    // Set before the ask: an interstitial that fails to open says so at once.
    payoutAwaitsInterstitial_ = true;
    if (pacing->CheckTimeAndShowInterstitial("IS")) return;  // the payout follows its close
    payoutAwaitsInterstitial_ = false;
  }
  payOut(run_->coins_);
}

void StageFlow::onInterstitialShown() {
  world().setTimeScale(0);
}

void StageFlow::onInterstitialClosed() {
  world().setTimeScale(1);
  // Only the interstitial the clear screen's next press asked for leads to the payout; one
  // shown on the clear screen before the press (the developer panel shows one) or in play just
  // resumes the game.
  if (!payoutAwaitsInterstitial_) return;
  payoutAwaitsInterstitial_ = false;
  payOut(run_->coins_);
}

void StageFlow::Rewarded(int multiplier) {
  payOut(run_->coins_ * multiplier);
}

// Only the clear screen pays, and only once: a later press, reward or interstitial is too late.
void StageFlow::payOut(int coins) {
  if (run_->phase_ != StagePhase::Cleared) return;
  run_->payout_ = coins;
  cf::trace(world(), "payout", {{"coins", coins}});
  enter(StagePhase::PayingOut);
}

void StageFlow::paidOut(int total) {
  if (run_->phase_ != StagePhase::PayingOut) return;
  run_->coinTotal_ = total;
  cf::trace(world(), "coins_paid", {{"coins", run_->payout_}, {"total", total}});
  nextStage();
}

void StageFlow::nextStage() {
  // The clear carries the shown number of the stage just cleared, before it advances.
  int shownNumber = run_->stageNumber_ + 1;
  if (auto* events = world().service<Vantora::EventsManager>()) events->ClearStage(shownNumber);
  // The layout reads the stored number when it lays out, so it must advance first.
  if (layout) layout->advanceStageNumber();
  // Undo what a cleared stage changed in the physics.
  if (auto* physics = world().system<cf::PhysicsWorld>())
    physics->setGravity(Tuning::of(world()).gravity);
  world().setFixedDeltaTime(Tuning::of(world()).physicsStep);
  restart();
  // One of the two explicit saves: the new stage number, coins and ranking.
  if (auto* store = world().service<cf::KeyValueStore>()) store->save();
  // Once, after the stage shown as 10.
  auto* review = world().service<Vantora::CustomReviewManager>();
  if (run_->stageNumber_ == 10 && review) review->StoreReview();
}

}  // namespace cupfall
