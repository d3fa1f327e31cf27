#include "ui/tutorial.h"

#include "balls/colour_switch.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"

namespace cupfall {

namespace {
int stageNumber(cf::World& world) {
  return stageRunOf(world).stageNumber();
}
}  // namespace

void Tutorial::show(cf::SceneObject* group, bool on) {
  if (group) group->setActive(on);
}

void Tutorial::OnStart() {
  StageRun& run = stageRunOf(world());
  restarted_ = run.restarted.subscribe([this] { resetTutorial(); });
  cupTaken_ = run.cupTaken.subscribe([this] { hideDragHint(); });
  relayReady_ = run.relayReady.subscribe([this] { firstRelayCupHint(); });
  relayTaken_ = run.relayTaken.subscribe([this] { relayCupTaken(); });
}

void Tutorial::hideDragHint() {
  show(firstTutoSet, false);
}

// Once an attempt: a second full cup of the same attempt needs no lesson; a retry, like the
// launch cup's hint, shows it again.
void Tutorial::firstRelayCupHint() {
  if (stageNumber(world()) != kRelayLessonStage || relayHintShown) return;
  relayHintShown = true;
  show(firstTutoSet, true);
  cf::trace(world(), "relay_hint");
}

void Tutorial::relayCupTaken() {
  if (stageNumber(world()) == kRelayLessonStage) hideDragHint();
}

void Tutorial::resetTutorial() {
  relayHintShown = false;
  show(firstTutoSet, true);
}

void Tutorial::startColourLesson() {
  if (colours) colours->disableTaps();
  show(colorTutoSet, true);
  world().setTimeScale(0);
  freezing_ = true;
  startRoutine(colourLessonDelay(), "colourLessonDelay");
  cf::trace(world(), "colour_hint", {{"stage", stageNumber(world()) + 1}});
}

cf::Routine Tutorial::colourLessonDelay() {
  // Real time: game time stands still during the freeze.
  co_await tapWait;
  colorChangeTuto = true;
}

void Tutorial::OnUpdate() {
  const cf::Input* input = world().system<cf::Input>();
  if (!input || !input->pointerDown() || !colorChangeTuto) return;
  colorChangeTuto = false;
  if (colours) colours->endColourLesson();
  show(colorTutoSet, false);
  world().setTimeScale(1);
  freezing_ = false;
  cf::trace(world(), "colour_hint_end");
}

void Tutorial::OnDestroy() {
  if (freezing_) world().setTimeScale(1);
}

// ---------------------------------------------------------------- TutorialCaller

void TutorialCaller::OnStart() {
  // Once sections draw their patterns, the first stage's pattern may come back at random.
  const StageRun& run = stageRunOf(world());
  if (run.stageNumber() >= run.firstDrawnStage()) object().setActive(false);
}

void TutorialCaller::OnEnable() {
  // Re-armed each time it is shown as well: the goal cup hides the upper patterns at its first
  // arrival, which unsubscribes this volume, so the retry's reset would not reach it.
  if (stageNumber(world()) == 0) {
    if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(true);
  }
  if (!restarted_.active())
    restarted_ = stageRunOf(world()).restarted.subscribe([this] { resetTutorialCaller(); });
}

void TutorialCaller::OnDisable() {
  restarted_.reset();
}

void TutorialCaller::resetTutorialCaller() {
  if (stageNumber(world()) == 0) {
    if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(true);
  } else {
    object().setActive(false);
  }
}

void TutorialCaller::OnTriggerEnter(cf::Collider& other) {
  if (!other.object().hasTag("Ball")) return;
  // Fires once until the next reset at stage 0.
  if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(false);
  if (!tutorial) return;
  if (isSecond && tutorial->colours && tutorial->colours->isDefaultColor) return;
  tutorial->startColourLesson();
}

}  // namespace cupfall
