#include "stage/game_event_manager.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/key_value_store.h"
#include "services/custom_review_manager.h"
#include "services/events_manager.h"
#include "stage/stage_manager.h"
#include "stage/tuning.h"
#include "ui/ui_manager.h"

namespace cupfall {

void GameEventManager::OnCreate() {
  claimInstance();
  if (auto* ads = world().service<cf::AdMediationSdk>()) {
    adSubscriptions.displayed = ads->interstitialDisplayed.subscribe(
        [this](const std::string& unit, const cf::AdInfo& info) {
          OnInterstitialDisplayed(unit, info);
        });
    adSubscriptions.hidden =
        ads->interstitialHidden.subscribe([this](const std::string& unit, const cf::AdInfo& info) {
          OnIntersitialDismissed(unit, info);
        });
    // An interstitial that fails to open is never reported hidden: resume the game here.
    adSubscriptions.displayFailed = ads->interstitialDisplayFailed.subscribe(
        [this](const std::string& unit, const cf::AdError&, const cf::AdInfo& info) {
          OnIntersitialDismissed(unit, info);
        });
  }
}

void GameEventManager::raise(cf::Notification& notification, const char* name) {
  cf::trace(world(), "notification", {{"name", std::string(name)}});
  notification.raise();
}

void GameEventManager::OnInterstitialDisplayed(const std::string&, const cf::AdInfo&) {
  world().setTimeScale(0);
}

void GameEventManager::OnIntersitialDismissed(const std::string&, const cf::AdInfo&) {
  world().setTimeScale(1);
  if (UIManager::instance) UIManager::instance->EndAction();
}

void GameEventManager::OnClearStage() {
  raise(clearStage, "clearStage");
}

void GameEventManager::OnFailStage(cf::SceneObject* _btn) {
  if (isReset) return;
  if (_btn) _btn->setActive(false);
  isReset = true;
  startRoutine(FailDelay(), "FailDelay");
}

cf::Routine GameEventManager::FailDelay() {
  raise(resetStage, "resetStage");
  // A runtime without a collector has no garbage collection to ask for here.
  co_await wait;
  isReset = false;
}

void GameEventManager::OnNextStage() {
  StageManager* stage = StageManager::instance;
  int stageNum = stage ? stage->stageLevel + 1 : 1;
  // 1. The clear carries the shown number of the stage just cleared, before it advances.
  if (auto* events = world().service<Vantora::EventsManager>()) events->ClearStage(stageNum);
  // 2. The layout's reset handler reads the stored number, so it must advance first.
  if (stage) stage->UpStageLevel();
  // 3-4. Undo what a cleared stage changed in the physics.
  if (auto* physics = world().system<cf::PhysicsWorld>())
    physics->setGravity(Tuning::of(world()).gravity);
  world().setFixedDeltaTime(Tuning::of(world()).physicsStep);
  // 5.
  raise(resetStage, "resetStage");
  // 7. One of the two explicit saves: the new stage number, coins and ranking.
  if (auto* store = world().service<cf::KeyValueStore>()) store->save();
  // 8. Once, after the stage shown as 10.
  auto* review = world().service<Vantora::CustomReviewManager>();
  if (stage && stage->stageLevel == 10 && review) {
    review->StoreReview();
  }
}

}  // namespace cupfall
