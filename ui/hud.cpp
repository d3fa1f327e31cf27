/*
 * Keeps the on-screen interface in step with the stage: StageRun events show, hide and fill its
 * parts, and button calls go on to the settings, the sound and haptics components or the stage
 * flow. OnCreate finds the run, and OnStart subscribes to it and applies the saved switches. From
 * then on a restart event brings the widgets back to their start-of-stage state through resetHud.
 * Delayed parts, the retry screen and the next button, run as routines.
 */
#include "ui/hud.h"

#include <string>

#include "balls/colour_switch.h"
#include "model/tuning.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"
#include "stage/saved_keys.h"
#include "stage/stage_flow.h"
#include "ui/game_sound.h"

namespace cupfall {

namespace {
// The helpers below accept null, so a scene may leave a widget unset without a check at every
// call.
void show(cf::SceneObject* o, bool shown) {
  if (o) o->setActive(shown);
}
// For component pointers. A SceneObject pointer takes the plain overload above, since a
// non-template wins over an equally good template.
template <class C>
void show(C* c, bool shown) {
  if (c) c->object().setActive(shown);
}
void setText(cf::UiText* t, const std::string& s) {
  if (t) t->text = s;
}
}  // namespace

// ---------------------------------------------------------------- start-up

void Hud::OnCreate() {
  // Set here because OnStart dereferences run_ to subscribe.
  run_ = &stageRunOf(world());
}

void Hud::observe(StageRun& run) {
  restarted_ = run.restarted.subscribe([this] { resetHud(); });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Failed) onRetryBtn();
    if (phase == StagePhase::Cleared) onClearUi();
    if (phase == StagePhase::PayingOut) endAction();
  });
  cupTaken_ = run.cupTaken.subscribe([this] { hideStartUi(); });
  arrived_ = run.arrived.subscribe([this](int arrivals) {
    // showGoalUi must run first: it sets the starting fill rate that addFillCount then hands to
    // fillRateAt as the current one.
    if (arrivals == 1) showGoalUi();
    addFillCount(arrivals);
  });
  coinEarned_ = run.coinEarned.subscribe([this](int coins) { onCoinEffect(coins); });
}

void Hud::OnStart() {
  observe(*run_);
  show(endingSet, false);
  // The parents are kept because onCoinEffect pulses them, not the text and the icon themselves.
  if (effectCoinText && effectCoinText->object().parent()) {
    effectCoinTextParent = effectCoinText->object().parent()->getComponent<cf::UiRect>();
  }
  if (effectCoin && effectCoin->object().parent()) {
    effectCoinParent = effectCoin->object().parent()->getComponent<cf::UiRect>();
  }
  setText(stageText, "STAGE " + std::to_string(run().stageNumber() + 1));
  cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  isHaptic = !store || store->getInt(keys::kIsOnHaptic, 0) == 0;
  firstSetUi();
}

// Only saved off states need work: the toggles are taken to start in their on position, so an on
// switch is left untouched. Without a store everything stays on.
void Hud::firstSetUi() {
  cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  if (!store) return;
  if (store->getInt(keys::kIsOnHaptic, 0) != 0) {
    if (haptics) haptics->offHaptic();
    isHaptic = false;
    setToggle(1, false);
  }
  if (store->getInt(keys::kIsOnAudio, 0) != 0) {
    if (sound) sound->offAudio();
    isAudio = false;
    setToggle(0, false);
  }
}

// The toggle shows the on or off picture; its knob jumps to the mirrored side.
void Hud::setToggle(int index, bool on) {
  auto i = static_cast<std::size_t>(index);
  if (cf::UiImage* state = toggleStates[i]) state->picture = stateImage[on ? 0 : 1];
  if (cf::SceneObject* knob = toggleKnobs[i]) {
    // The flip is relative to where the knob is now, from x = 20 to -20 and back. Call this only
    // when the state really changes; a second call with the same value would put the knob on the
    // wrong side.
    cf::Vec3 p = knob->localPosition();
    p.x = -p.x;
    knob->setLocalPosition(p);
  }
}

// ---------------------------------------------------------------- settings

void Hud::onOffSettingPanel() {
  // The panel's own active flag is the only record of open or closed, so the backdrop follows it.
  bool open = settingPanel && settingPanel->object().activeSelf();
  show(blackBG, !open);
  show(settingPanel, !open);
}

void Hud::closeSettingPanel() {
  // The guard matters because the call is a toggle: on a closed panel it would open it.
  if (settingPanel && settingPanel->object().activeSelf()) onOffSettingPanel();
}

void Hud::onOffAudioBtn() {
  if (isAudio) {
    if (sound) sound->offAudio();
  } else if (sound) {
    sound->onAudio();
  }
  // The flag and the picture change even when no sound component is set.
  isAudio = !isAudio;
  setToggle(0, isAudio);
}

void Hud::onOffHapticBtn() {
  if (isHaptic) {
    if (haptics) haptics->offHaptic();
  } else if (haptics) {
    haptics->onHaptic();
  }
  isHaptic = !isHaptic;
  setToggle(1, isHaptic);
}

// ---------------------------------------------------------------- fail

void Hud::hideStartUi() {
  show(settingBtn, false);
  show(coinUI, false);
}

void Hud::onRetryBtn() {
  cf::trace(world(), "fail_screen", {{"balls", run().ballsInPlay()}, {"goal", run().arrivals()}});
  startRoutine(retryBtnDelay(), "retryBtnDelay");
}

cf::Routine Hud::retryBtnDelay() {
  // Balls may still arrive during this wait, so the text is built after it.
  co_await cf::Wait{Tuning::of(world()).retryButtonDelay};
  // How close the attempt came, counted when the screen shows.
  setText(failText, std::to_string(run().arrivals()) + " OF " +
                        std::to_string(Tuning::of(world()).clearMinimum) + " BALLS");
  show(blackBG, true);
  show(retryBtn, true);
  show(failText, true);
}

// ---------------------------------------------------------------- goal fill bar

void Hud::setCountText() {
  setText(countFillText, std::to_string(run().arrivals()) + " / " +
                             std::to_string(Tuning::of(world()).clearMinimum));
}

void Hud::showFillBar(bool shown) {
  show(countFill, shown);
  show(countFillBG, shown);
}

void Hud::setFillRate() {
  // Starts the rate afresh for each stage, so the last rate of the stage before does not carry
  // over.
  fillValue = Tuning::of(world()).firstFillRate();
}

void Hud::showGoalUi() {
  setFillRate();
  setCountText();
  showFillBar(true);
}

void Hud::addFillCount(int arrivals) {
  // A new rate already applies to the ball that reaches its count.
  fillValue = Tuning::of(world()).fillRateAt(arrivals, fillValue);
  // The bar adds up one step per arrival instead of being computed from the count, so a skipped
  // arrival would leave it short. It relies on resetHud setting it to 0.
  if (countFill) countFill->setFillAmount(countFill->fillAmount() + fillValue);
  setCountText();
}

// ---------------------------------------------------------------- clear screen and next

void Hud::onClearUi() {
  cf::trace(world(), "clear_screen",
            {{"balls", run().ballsInPlay()}, {"goal", run().arrivals()}, {"coins", run().coins()}});
  showFillBar(false);
  show(blackBG, true);
  show(endingSet, true);
  // Hidden since the cup was taken, the coin display returns for the clear screen.
  show(coinUI, true);
}

void Hud::nextDelay() {
  show(cpUI, true);
  show(rvGetBtn, true);
  startRoutine(nextBtnDelay(), "nextBtnDelay");
}

cf::Routine Hud::nextBtnDelay() {
  co_await cf::Wait{Tuning::of(world()).nextButtonDelay};
  if (!nextBtn) co_return;
  cf::SceneObject& button = nextBtn->object();
  button.setActive(true);
  // Scaled to zero as it becomes active, so the button grows from nothing to full size in half a
  // second.
  button.setLocalScale({0, 0, 0});
  cf::scaleTo(button, 1.0f, 0.5f).setEase(cf::Ease::OutSine);
  cf::trace(world(), "next_button");
}

void Hud::onNextBtn() {
  if (flow) flow->next();
}

void Hud::onRetry(cf::SceneObject* button) {
  if (flow) flow->retry(button);
}

// Takes both buttons away once the payout begins, so neither can be pressed while coins are paid.
void Hud::endAction() {
  show(nextBtn, false);
  show(rvGetBtn, false);
}

// ---------------------------------------------------------------- coins

void Hud::onCoinEffect(int coins) {
  for (cf::UiRect* pulse : {effectCoinParent, effectCoinTextParent}) {
    if (!pulse) continue;
    // Two yoyo loops of 0.1 s stretch one axis to 1.5 and bring it back, 0.2 s in all.
    cf::scaleAxisTo(pulse->object(), 1, 1.5f, 0.1f)
        .setEase(cf::Ease::Linear)
        .setLoops(2, cf::LoopType::Yoyo);
  }
  setText(effectCoinText, std::to_string(coins));
}

// ---------------------------------------------------------------- reset and reload

void Hud::resetHud() {
  // Stage numbers count from 0: stage 4 reads "STAGE 5" here and "4" in the test text.
  setText(stageText, "STAGE " + std::to_string(run().stageNumber() + 1));
  setText(testStageText, std::to_string(run().stageNumber()));
  show(settingBtn, true);
  show(retryBtn, false);
  show(failText, false);
  show(reStartBtn, false);
  show(coinUI, true);
  if (nextBtn) {
    // Back to zero scale, ready for the next growth in nextBtnDelay.
    nextBtn->object().setLocalScale({0, 0, 0});
    show(nextBtn, false);
  }
  show(blackBG, false);
  show(endingSet, false);
  show(rvGetBtn, false);
  show(cpUI, false);
  if (countFill) countFill->setFillAmount(0);
  setCountText();
  showFillBar(false);
  setText(effectCoinText, "0");
}

void Hud::reloadScene() {
  // Clears the whole store, so the sound and haptics switches and the coin total go too. It comes
  // before the load so that the new scene starts from the defaults.
  if (auto* store = world().service<cf::KeyValueStore>()) store->deleteAll();
  world().loadScene(world().activeSceneIndex());
}

}  // namespace cupfall
