#pragma once
// The HUD: stage caption, the ball count that decides when a stage is lost, the goal fill bar,
// the settings panel, the fail and clear screens, the next button and the coin payout.

#include <array>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/single_instance.h"
#include "platform/core/tween.h"

namespace cf {
class UiRect;
class UiText;
class UiImage;
}  // namespace cf

namespace cupfall {

class UIManager : public cf::ComponentOf<UIManager>, public cf::SingleInstance<UIManager> {
 public:
  // --- scene references ---
  cf::SceneObject* blackBG = nullptr;     // dimming layer behind panels and end screens
  cf::SceneObject* settingBtn = nullptr;  // visible from each reset until the first touch
  cf::SceneObject* reStartBtn = nullptr;  // hidden on every reset
  cf::UiRect* settingPanel = nullptr;
  std::array<cf::UiRect*, 2> settingBtns{};  // [0] sound toggle, [1] haptics toggle
  std::array<std::string, 2> stateImage{};   // [0] on picture, [1] off picture
  cf::SceneObject* coinUI = nullptr;         // child 0 coin icon, child 1 coin total text
  cf::UiText* coinCountText = nullptr;       // found: the text on child 1 of coinUI
  cf::SceneObject* endingSet = nullptr;      // the clear screen
  cf::UiText* stageText = nullptr;
  cf::UiRect* nextBtn = nullptr;
  cf::UiRect* retryBtn = nullptr;
  cf::UiImage* countFill = nullptr;  // the goal fill bar, filled mode
  cf::UiImage* countFillBG = nullptr;
  cf::UiText* countFillText = nullptr;
  cf::UiRect* effectCoin = nullptr;
  cf::UiRect* effectCoinParent = nullptr;  // found: parent of effectCoin
  cf::UiText* effectCoinText = nullptr;
  cf::UiRect* effectCoinTextParent = nullptr;  // found: parent of effectCoinText
  cf::SceneObject* rvGetBtn = nullptr;
  std::vector<cf::UiRect*> actionCoinSet;
  cf::UiImage* actionCoinLineEffect = nullptr;
  cf::SceneObject* cpUI = nullptr;
  cf::UiRect* targetCoinUI = nullptr;  // found: child 0 of coinUI
  cf::UiText* testStageText = nullptr;

  // --- state ---
  cf::Tween coinTw;
  int count = 0;    // the ball count: balls in play
  int fillCnt = 0;  // balls counted into the goal cup this stage
  int coinCnt = 0;  // coins earned this stage
  int totalCoinCnt = 0;
  float fillValue = 0;  // fill amount per goal ball
  bool isAudio = true;
  bool isHaptic = true;

  /// Subscribes to the reset before the launch cup does (ResetUI must zero the count first).
  int executionOrder() const override { return -10; }
  void OnCreate() override;
  void OnStart() override;

  void SetBallCount(int cnt);
  void SetNewBallCount(int _count);
  int GetBallCount() const { return count; }
  void OffStartUI();
  void GoalUIOn();
  void AddFillCount();
  void SetLevel();
  void OnRetryBtn();
  void OnClearUI();
  void OnNextBtn();
  void EndAction();
  void OnOffSettingPanel();
  /// Closes the settings panel if it is open (a tap on the dimming layer); otherwise nothing.
  void CloseSettingPanel();
  void OnOffAudioBtn();
  void OnOffHapticBtn();
  void ResetUI();
  void ReLoadSceneBtn();

  // Coins.
  void OnCoinEffect();
  void NextDelay();
  void CoinGetAction(int n);

  cf::Routine RetryBtnDelay();
  cf::Routine NextBtnDelay();
  cf::Routine CoinLineEffect();

 private:
  void FirstSetUI();
  void SetToggle(int index, bool on);
  void SetCountText();
  void ShowFillBar(bool shown);
  void FlashLine(int loops);
};

}  // namespace cupfall
