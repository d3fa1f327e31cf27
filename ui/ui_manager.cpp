/*
 * Drives the HUD from the stage run: its signals show and hide the start controls, goal bar, fail
 * screen and clear screen. OnCreate fetches the run, and OnStart subscribes before applying the
 * saved sound and haptics settings. Button handlers hand next and retry to the stage flow, which
 * decides what follows. Delayed buttons run as routines with waits taken from the tuning, and
 * ResetUI returns the widgets to their starting state for a new attempt.
 */
#include "ui/ui_manager.h"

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
#include "ui/audio_manager.h"

namespace cupfall {

namespace {
void show(cf::SceneObject* o, bool shown) {
  if (o) o->setActive(shown);
}
// Overload for components: it switches the whole scene object that carries the component, and a
// null pointer is skipped, so unset scene references do no harm.
template <class C>
void show(C* c, bool shown) {
  if (c) c->object().setActive(shown);
}
void setText(cf::UiText* t, const std::string& s) {
  if (t) t->text = s;
}
}  // namespace

// ---------------------------------------------------------------- start-up

void UIManager::OnCreate() {
  run_ = &stageRunOf(world());
}

void UIManager::observe(StageRun& run) {
  restarted_ = run.restarted.subscribe([this] { ResetUI(); });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Failed) OnRetryBtn();
    if (phase == StagePhase::Cleared) OnClearUI();
    if (phase == StagePhase::PayingOut) EndAction();
  });
  cupTaken_ = run.cupTaken.subscribe([this] { OffStartUI(); });
  arrived_ = run.arrived.subscribe([this](int arrivals) {
    // The first arrival must set the starting rate before AddFillCount runs, because the current
    // fillValue is passed into the rate lookup.
    if (arrivals == 1) GoalUIOn();
    AddFillCount(arrivals);
  });
  coinEarned_ = run.coinEarned.subscribe([this](int coins) { OnCoinEffect(coins); });
}

void UIManager::OnStart() {
  observe(*run_);
  show(endingSet, false);
  if (effectCoinText && effectCoinText->object().parent()) {
    effectCoinTextParent = effectCoinText->object().parent()->getComponent<cf::UiRect>();
  }
  if (effectCoin && effectCoin->object().parent()) {
    effectCoinParent = effectCoin->object().parent()->getComponent<cf::UiRect>();
  }
  setText(stageText, "STAGE " + std::to_string(run().stageNumber() + 1));
  cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  // The stored value is inverted: 0 or a missing key means on, anything else means off.
  isHaptic = !store || store->getInt(keys::kIsOnHaptic, 0) == 0;
  FirstSetUI();
}

void UIManager::FirstSetUI() {
  cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  if (!store) return;
  // Only the off state needs work, since the flags start as true. The toggles are taken to stand
  // at on in the scene, as SetToggle mirrors the knob from wherever it is.
  if (store->getInt(keys::kIsOnHaptic, 0) != 0) {
    if (haptics) haptics->OffHaptic();
    isHaptic = false;
    SetToggle(1, false);
  }
  if (store->getInt(keys::kIsOnAudio, 0) != 0) {
    if (sound) sound->OffAudio();
    isAudio = false;
    SetToggle(0, false);
  }
}

// The toggle shows the on or off picture; its knob jumps to the mirrored side.
void UIManager::SetToggle(int index, bool on) {
  auto i = static_cast<std::size_t>(index);
  if (cf::UiImage* state = toggleStates[i]) state->picture = stateImage[on ? 0 : 1];
  if (cf::SceneObject* knob = toggleKnobs[i]) {
    cf::Vec3 p = knob->localPosition();
    // Call this once per change of state: a knob at x 30 goes to -30, and a second call with the
    // same state would send it back to 30 under an unchanged picture.
    p.x = -p.x;
    knob->setLocalPosition(p);
  }
}

// ---------------------------------------------------------------- settings

void UIManager::OnOffSettingPanel() {
  bool open = settingPanel && settingPanel->object().activeSelf();
  show(blackBG, !open);
  show(settingPanel, !open);
}

void UIManager::CloseSettingPanel() {
  if (settingPanel && settingPanel->object().activeSelf()) OnOffSettingPanel();
}

void UIManager::OnOffAudioBtn() {
  if (isAudio) {
    if (sound) sound->OffAudio();
  } else if (sound) {
    sound->OnAudio();
  }
  // The flag flips even when no sound object is set, so picture and knob still follow the press.
  isAudio = !isAudio;
  SetToggle(0, isAudio);
}

void UIManager::OnOffHapticBtn() {
  if (isHaptic) {
    if (haptics) haptics->OffHaptic();
  } else if (haptics) {
    haptics->OnHaptic();
  }
  isHaptic = !isHaptic;
  SetToggle(1, isHaptic);
}

// ---------------------------------------------------------------- fail

void UIManager::OffStartUI() {
  show(settingBtn, false);
  show(coinUI, false);
}

void UIManager::OnRetryBtn() {
  cf::trace(world(), "fail_screen", {{"balls", run().ballsInPlay()}, {"goal", run().arrivals()}});
  // The trace records the numbers at the moment of failure; the screen text is built after the
  // delay, so balls arriving in between are counted in it.
  startRoutine(RetryBtnDelay(), "RetryBtnDelay");
}

cf::Routine UIManager::RetryBtnDelay() {
  co_await cf::Wait{Tuning::of(world()).retryButtonDelay};
  // How close the attempt came, counted when the screen shows.
  setText(failText, std::to_string(run().arrivals()) + " OF " +
                        std::to_string(Tuning::of(world()).clearMinimum) + " BALLS");
  show(blackBG, true);
  show(retryBtn, true);
  show(failText, true);
}

// ---------------------------------------------------------------- goal fill bar

void UIManager::SetCountText() {
  setText(countFillText, std::to_string(run().arrivals()) + " / " +
                             std::to_string(Tuning::of(world()).clearMinimum));
}

void UIManager::ShowFillBar(bool shown) {
  show(countFill, shown);
  show(countFillBG, shown);
}

void UIManager::SetLevel() {
  // Starting rate for the bar; AddFillCount may replace it as arrivals grow.
  fillValue = Tuning::of(world()).firstFillRate();
}

void UIManager::GoalUIOn() {
  SetLevel();
  SetCountText();
  ShowFillBar(true);
}

void UIManager::AddFillCount(int arrivals) {
  // A new rate already applies to the ball that reaches its count.
  fillValue = Tuning::of(world()).fillRateAt(arrivals, fillValue);
  // The fill is accumulated, not computed from the count: at 0.50 with a rate of 0.02 the next
  // ball gives 0.52. One call per arrival keeps the bar in step, and earlier balls keep the rate
  // they were added with.
  if (countFill) countFill->setFillAmount(countFill->fillAmount() + fillValue);
  SetCountText();
}

// ---------------------------------------------------------------- clear screen and next

void UIManager::OnClearUI() {
  cf::trace(world(), "clear_screen",
            {{"balls", run().ballsInPlay()}, {"goal", run().arrivals()}, {"coins", run().coins()}});
  ShowFillBar(false);
  show(blackBG, true);
  show(endingSet, true);
  show(coinUI, true);
}

// The video button appears at once, while the next button follows only after the tuned delay.
void UIManager::NextDelay() {
  show(cpUI, true);
  show(rvGetBtn, true);
  startRoutine(NextBtnDelay(), "NextBtnDelay");
}

cf::Routine UIManager::NextBtnDelay() {
  co_await cf::Wait{Tuning::of(world()).nextButtonDelay};
  if (!nextBtn) co_return;
  cf::SceneObject& button = nextBtn->object();
  button.setActive(true);
  // The button is made active at zero scale and then grows to full size in half a second, so it
  // never flashes up at full size first.
  button.setLocalScale({0, 0, 0});
  cf::scaleTo(button, 1.0f, 0.5f).setEase(cf::Ease::OutSine);
  cf::trace(world(), "next_button");
}

void UIManager::OnNextBtn() {
  if (flow) flow->Next();
}

void UIManager::OnRetry(cf::SceneObject* button) {
  if (flow) flow->Retry(button);
}

// Both ways out of the reward choice disappear when paying out begins, so neither can be pressed
// while the coins are paid.
void UIManager::EndAction() {
  show(nextBtn, false);
  show(rvGetBtn, false);
}

// ---------------------------------------------------------------- coins

void UIManager::OnCoinEffect(int coins) {
  for (cf::UiRect* pulse : {effectCoinParent, effectCoinTextParent}) {
    if (!pulse) continue;
    // Two yoyo loops make one pulse: 0.1 s out to 1.5 and 0.1 s back to the scale it started from.
    cf::scaleAxisTo(pulse->object(), 1, 1.5f, 0.1f)
        .setEase(cf::Ease::Linear)
        .setLoops(2, cf::LoopType::Yoyo);
  }
  setText(effectCoinText, std::to_string(coins));
}

// ---------------------------------------------------------------- reset and reload

void UIManager::ResetUI() {
  // Stage numbers count from zero: number 0 reads "STAGE 1" in the caption, while the test text
  // shows the plain 0.
  setText(stageText, "STAGE " + std::to_string(run().stageNumber() + 1));
  setText(testStageText, std::to_string(run().stageNumber()));
  show(settingBtn, true);
  show(retryBtn, false);
  show(failText, false);
  show(reStartBtn, false);
  show(coinUI, true);
  if (nextBtn) {
    nextBtn->object().setLocalScale({0, 0, 0});
    show(nextBtn, false);
  }
  show(blackBG, false);
  show(endingSet, false);
  show(rvGetBtn, false);
  show(cpUI, false);
  // AddFillCount adds to whatever the bar holds, so without this zero the next attempt would start
  // with the old fill.
  if (countFill) countFill->setFillAmount(0);
  SetCountText();
  ShowFillBar(false);
  setText(effectCoinText, "0");
}

void UIManager::ReLoadSceneBtn() {
  // This empties the whole store, not just the settings, and must come before the load so that the
  // new scene's OnStart reads the defaults.
  if (auto* store = world().service<cf::KeyValueStore>()) store->deleteAll();
  world().loadScene(world().activeSceneIndex());
}

}  // namespace cupfall
