#include "ui/ui_manager.h"

#include <string>

#include "balls/ball_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"
#include "services/time_interstitial_shower.h"
#include "stage/game_event_manager.h"
#include "stage/saved_keys.h"
#include "stage/saved_state.h"
#include "stage/stage_manager.h"
#include "stage/tuning.h"
#include "ui/audio_manager.h"
#include "ui/ranking_manager.h"
#include "ui/stage_end_report.h"

namespace cupfall {

namespace {
void show(cf::SceneObject* o, bool shown) {
  if (o) o->setActive(shown);
}
template <class C>
void show(C* c, bool shown) {
  if (c) c->object().setActive(shown);
}
void setText(cf::UiText* t, const std::string& s) {
  if (t) t->text = s;
}
void reportEnd(const cf::World& world, bool cleared) {
  if (auto* report = world.service<StageEndReport>()) report->attemptEnded.raise(cleared);
}
int stageLevel() {
  return StageManager::instance ? StageManager::instance->stageLevel : 0;
}
}  // namespace

// ---------------------------------------------------------------- start-up

void UIManager::OnCreate() {
  claimInstance();
}

void UIManager::OnStart() {
  // 1.
  if (auto* hub = GameEventManager::instance) {
    hub->resetStage.subscribe([this] { ResetUI(); }, this);
    hub->clearStage.subscribe([this] { OnClearUI(); }, this);
  }
  // 2.
  show(endingSet, false);
  // 3.
  if (coinUI) {
    if (cf::SceneObject* icon = coinUI->child(0)) targetCoinUI = icon->getComponent<cf::UiRect>();
    if (cf::SceneObject* text = coinUI->child(1)) coinCountText = text->getComponent<cf::UiText>();
  }
  if (effectCoinText && effectCoinText->object().parent()) {
    effectCoinTextParent = effectCoinText->object().parent()->getComponent<cf::UiRect>();
  }
  if (effectCoin && effectCoin->object().parent()) {
    effectCoinParent = effectCoin->object().parent()->getComponent<cf::UiRect>();
  }
  // 4.
  setText(stageText, "STAGE " + std::to_string(stageLevel() + 1));
  // 5-7.
  cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  totalCoinCnt = store ? store->getInt(keys::kCoinCount, 0) : 0;
  setText(coinCountText, std::to_string(totalCoinCnt));
  isHaptic = !store || store->getInt(keys::kIsOnHaptic, 0) == 0;
  FirstSetUI();
  if (auto* report = world().service<StageEndReport>()) report->attemptStarted.raise();
}

void UIManager::FirstSetUI() {
  cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  if (!store) return;
  if (store->getInt(keys::kIsOnHaptic, 0) != 0) {
    if (HapticManager::instance) HapticManager::instance->OffHaptic();
    isHaptic = false;
    SetToggle(1, false);
  }
  if (store->getInt(keys::kIsOnAudio, 0) != 0) {
    if (AudioManager::instance) AudioManager::instance->OffAudio();
    isAudio = false;
    SetToggle(0, false);
  }
}

// The toggle shows the on or off picture; its knob jumps to the mirrored side.
void UIManager::SetToggle(int index, bool on) {
  cf::UiRect* toggle = settingBtns[static_cast<std::size_t>(index)];
  if (!toggle) return;
  if (cf::SceneObject* state = toggle->object().child(0)) {
    if (auto* image = state->getComponent<cf::UiImage>()) image->picture = stateImage[on ? 0 : 1];
  }
  if (cf::SceneObject* knob = toggle->object().child(1)) {
    cf::Vec3 p = knob->localPosition();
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
    if (AudioManager::instance) AudioManager::instance->OffAudio();
  } else if (AudioManager::instance) {
    AudioManager::instance->OnAudio();
  }
  isAudio = !isAudio;
  SetToggle(0, isAudio);
}

void UIManager::OnOffHapticBtn() {
  if (isHaptic) {
    if (HapticManager::instance) HapticManager::instance->OffHaptic();
  } else if (HapticManager::instance) {
    HapticManager::instance->OnHaptic();
  }
  isHaptic = !isHaptic;
  SetToggle(1, isHaptic);
}

// ---------------------------------------------------------------- ball count and fail

void UIManager::SetBallCount(int cnt) {
  count += cnt;
  if (count == 0) OnRetryBtn();
}

void UIManager::SetNewBallCount(int _count) {
  count = _count;
}

void UIManager::OffStartUI() {
  show(settingBtn, false);
  show(coinUI, false);
}

void UIManager::OnRetryBtn() {
  cf::trace(world(), "fail_screen", {{"balls", count}, {"goal", fillCnt}});
  reportEnd(world(), false);
  if (BallController::instance) BallController::instance->StopBall();
  startRoutine(RetryBtnDelay(), "RetryBtnDelay");
}

cf::Routine UIManager::RetryBtnDelay() {
  co_await cf::Wait{Tuning::of(world()).retryButtonDelay};
  show(blackBG, true);
  show(retryBtn, true);
}

// ---------------------------------------------------------------- goal fill bar

void UIManager::SetCountText() {
  setText(countFillText,
          std::to_string(fillCnt) + " / " + std::to_string(Tuning::of(world()).clearMinimum));
}

void UIManager::ShowFillBar(bool shown) {
  show(countFill, shown);
  show(countFillBG, shown);
}

void UIManager::SetLevel() {
  fillValue = Tuning::of(world()).firstFillRate();
}

void UIManager::GoalUIOn() {
  SetLevel();
  SetCountText();
  ShowFillBar(true);
}

void UIManager::AddFillCount() {
  fillCnt++;
  // A new rate already applies to the ball that reaches its count.
  fillValue = Tuning::of(world()).fillRateAt(fillCnt, fillValue);
  if (countFill) countFill->setFillAmount(countFill->fillAmount() + fillValue);
  SetCountText();
  if (Tuning::of(world()).earnsCoin(fillCnt)) {
    OnCoinEffect();
  }
}

// ---------------------------------------------------------------- clear screen and next

void UIManager::OnClearUI() {
  cf::trace(world(), "clear_screen", {{"balls", count}, {"goal", fillCnt}, {"coins", coinCnt}});
  reportEnd(world(), true);
  ShowFillBar(false);
  show(blackBG, true);
  show(endingSet, true);
  if (RankingManager::instance) {
    RankingManager::instance->SetScore(count);
  } else {
    NextDelay();
  }
  show(coinUI, true);
}

void UIManager::NextDelay() {
  show(cpUI, true);
  show(rvGetBtn, true);
  if (RVManager::instance) RVManager::instance->RVMove();
  startRoutine(NextBtnDelay(), "NextBtnDelay");
}

cf::Routine UIManager::NextBtnDelay() {
  co_await cf::Wait{Tuning::of(world()).nextButtonDelay};
  if (!nextBtn) co_return;
  cf::SceneObject& button = nextBtn->object();
  button.setActive(true);
  button.setLocalScale({0, 0, 0});
  cf::scaleTo(button, 1.0f, 0.5f).setEase(cf::Ease::OutSine);
  cf::trace(world(), "next_button");
}

void UIManager::OnNextBtn() {
  // A scene without the publisher layer has no ads: the next stage comes at once.
  auto* ads = world().service<Vantora::AdsManager>();
  auto* pacing = world().service<Vantora::TimeInterstitialShower>();
  bool ready = ads && ads->IsInterstitialReady();
  if (ready && stageLevel() >= 2 && pacing && pacing->CheckTimeAndShowInterstitial("IS")) {
    return;  // the hub calls EndAction when the interstitial closes
  }
  EndAction();
}

void UIManager::EndAction() {
  show(nextBtn, false);
  show(rvGetBtn, false);
  if (RVManager::instance) RVManager::instance->ResetRV();
  CoinGetAction(coinCnt);
  startRoutine(CoinLineEffect(), "CoinLineEffect");
}

// ---------------------------------------------------------------- coins

void UIManager::OnCoinEffect() {
  coinCnt += 1;
  for (cf::UiRect* pulse : {effectCoinParent, effectCoinTextParent}) {
    if (!pulse) continue;
    cf::scaleAxisTo(pulse->object(), 1, 1.5f, 0.1f)
        .setEase(cf::Ease::Linear)
        .setLoops(2, cf::LoopType::Yoyo);
  }
  setText(effectCoinText, std::to_string(coinCnt));
}

void UIManager::CoinGetAction(int n) {
  // The flying coins arrive with the coin work; the total takes the whole payout at once.
  if (n <= 0) return;
  totalCoinCnt = totalCoinCnt > kMaxCoinCount - n ? kMaxCoinCount : totalCoinCnt + n;
  cf::trace(world(), "coins_paid", {{"coins", n}, {"total", totalCoinCnt}});
}

void UIManager::FlashLine(int loops) {
  if (!actionCoinLineEffect) return;
  cf::Tween t = cf::colorTo(*actionCoinLineEffect, cf::Color::rgba8(255, 255, 255, 140), 0.1f)
                    .setEase(cf::Ease::Linear);
  if (loops > 1) t.setLoops(loops, cf::LoopType::Yoyo);
}

cf::Routine UIManager::CoinLineEffect() {
  co_await cf::Wait{0.4f};
  FlashLine(2);
  co_await cf::Wait{0.3f};
  FlashLine(2);
  co_await cf::Wait{0.2f};
  FlashLine(1);
  co_await cf::Wait{1.6f};
  if (auto* store = world().service<cf::KeyValueStore>()) {
    store->setInt(keys::kCoinCount, totalCoinCnt);
  }
  setText(coinCountText, std::to_string(totalCoinCnt));
  if (GameEventManager::instance) GameEventManager::instance->OnNextStage();
}

// ---------------------------------------------------------------- reset and reload

void UIManager::ResetUI() {
  // 1.
  setText(stageText, "STAGE " + std::to_string(stageLevel() + 1));
  setText(testStageText, std::to_string(stageLevel()));
  // 2.
  show(settingBtn, true);
  show(retryBtn, false);
  show(reStartBtn, false);
  show(coinUI, true);
  // 3.
  if (nextBtn) {
    nextBtn->object().setLocalScale({0, 0, 0});
    show(nextBtn, false);
  }
  show(blackBG, false);
  show(endingSet, false);
  show(rvGetBtn, false);
  show(cpUI, false);
  // 4.
  if (actionCoinLineEffect) actionCoinLineEffect->color = cf::Color::rgba8(255, 255, 255, 0);
  // 5.
  coinCnt = 0;
  count = 0;
  fillCnt = 0;
  if (countFill) countFill->setFillAmount(0);
  SetCountText();
  ShowFillBar(false);
  // 6.
  setText(effectCoinText, "0");
  if (auto* report = world().service<StageEndReport>()) report->attemptStarted.raise();
}

void UIManager::ReLoadSceneBtn() {
  if (auto* store = world().service<cf::KeyValueStore>()) store->deleteAll();
  world().loadScene(world().activeSceneIndex());
}

}  // namespace cupfall
