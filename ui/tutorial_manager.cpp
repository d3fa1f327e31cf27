/*
 * Shows the drag hint and runs the colour lesson, which stops game time until the player taps. A
 * ball entering a caller's volume starts the lesson; a real-time wait then lets taps count, and
 * the next tap ends the lesson and restores time. Both classes listen to the stage reset, the
 * caller only while it is enabled.
 */
#include "ui/tutorial_manager.h"

#include "balls/ball_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "stage/game_event_manager.h"
#include "stage/stage_manager.h"

namespace cupfall {

namespace {
// Without a stage manager this is 0, so the callers behave as on the first stage.
int stageLevel() {
  return StageManager::instance ? StageManager::instance->stageLevel : 0;
}
}  // namespace

void TutorialManager::show(cf::SceneObject* group, bool on) {
  if (group) group->setActive(on);
}

void TutorialManager::OnStart() {
  if (GameEventManager::instance) {
    GameEventManager::instance->resetStage.subscribe([this] { ResetTutorial(); }, this);
  }
}

void TutorialManager::FirstTutorialOff() {
  show(firstTutoSet, false);
}

void TutorialManager::FirstNextCupTutorial() {
  show(firstTutoSet, true);
}

void TutorialManager::ResetTutorial() {
  show(firstTutoSet, true);
}

void TutorialManager::ColorChangeTutorial() {
  if (BallController::instance) BallController::instance->StopBall();
  show(colorTutoSet, true);
  world().setTimeScale(0);
  // Remembers that time was stopped here, so OnDestroy restores the scale only when the lesson is
  // still running.
  freezing_ = true;
  startRoutine(ColorTutoDelay(), "ColorTutoDelay");
  cf::trace(world(), "colour_hint", {{"stage", stageLevel() + 1}});
}

cf::Routine TutorialManager::ColorTutoDelay() {
  // Real time: game time stands still during the freeze.
  co_await tapWait;
  // OnUpdate ignores taps until this is set, so a finger already dragging does not dismiss the
  // hint at once.
  colorChangeTuto = true;
}

void TutorialManager::OnUpdate() {
  const cf::Input* input = world().system<cf::Input>();
  if (!input || !input->pointerDown() || !colorChangeTuto) return;
  colorChangeTuto = false;
  if (BallController::instance) BallController::instance->ColorChangeTutorialEnd();
  show(colorTutoSet, false);
  world().setTimeScale(1);
  freezing_ = false;
  cf::trace(world(), "colour_hint_end");
}

void TutorialManager::OnDestroy() {
  if (freezing_) world().setTimeScale(1);
}

// ---------------------------------------------------------------- TutorialCaller

void TutorialCaller::OnStart() {
  if (stageLevel() >= kRandomPatternStage) object().setActive(false);
}

void TutorialCaller::OnEnable() {
  // Re-armed each time it is shown as well: the goal cup hides the upper patterns at its first
  // arrival, which unsubscribes this volume, so the retry's reset would not reach it.
  if (stageLevel() == 0) {
    if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(true);
  }
  // Token 0 stands for not subscribed; the check keeps a repeated enable from adding a second
  // handler.
  if (GameEventManager::instance && resetToken_ == 0) {
    resetToken_ =
        GameEventManager::instance->resetStage.subscribe([this] { ResetTutorialCaller(); });
  }
}

void TutorialCaller::OnDisable() {
  if (GameEventManager::instance && resetToken_ != 0) {
    GameEventManager::instance->resetStage.unsubscribe(resetToken_);
  }
  // Cleared even when the event manager is gone, so the next enable subscribes afresh.
  resetToken_ = 0;
}

void TutorialCaller::ResetTutorialCaller() {
  if (stageLevel() == 0) {
    if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(true);
  } else {
    object().setActive(false);
  }
}

void TutorialCaller::OnTriggerEnter(cf::Collider& other) {
  if (!other.object().hasTag("Ball")) return;
  // Fires once until the next reset at stage 0.
  if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(false);
  // The box is already off here, so a second volume met with the default colour uses up its turn
  // without a lesson.
  if (isSecond && BallController::instance && BallController::instance->isDefaultColor) return;
  if (TutorialManager::instance) TutorialManager::instance->ColorChangeTutorial();
}

}  // namespace cupfall
