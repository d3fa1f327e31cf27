#pragma once
// The HUD: stage caption, the goal fill bar, the settings panel, the fail and clear screens,
// the reward choice and the next button, all drawn from the stage model it observes. The
// reward screens inside the clear screen (ranking board, video gauge, coin payout) are wired
// to the stage by RewardScreens.

#include <array>
#include <string>

#include "model/stage_run.h"
#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace cf {
class UiRect;
class UiText;
class UiImage;
}  // namespace cf

namespace cupfall {

class GameSound;
class GameHaptics;
class StageFlow;

class Hud : public cf::ComponentOf<Hud> {
 public:
  // --- scene references ---
  StageFlow* flow = nullptr;              // the stage flow: retry and next (required)
  GameSound* sound = nullptr;             // the sound switch's (required)
  GameHaptics* haptics = nullptr;         // the haptics switch's (required)
  cf::SceneObject* blackBG = nullptr;     // dimming layer behind panels and end screens
  cf::SceneObject* settingBtn = nullptr;  // visible from each reset until the first touch
  cf::SceneObject* reStartBtn = nullptr;  // hidden on every reset
  cf::UiRect* settingPanel = nullptr;
  std::array<cf::UiRect*, 2> settingBtns{};       // [0] sound toggle, [1] haptics toggle
  std::array<cf::UiImage*, 2> toggleStates{};     // each toggle's on or off picture
  std::array<cf::SceneObject*, 2> toggleKnobs{};  // each toggle's knob, mirrored at a switch
  std::array<std::string, 2> stateImage{};        // [0] on picture, [1] off picture
  cf::SceneObject* coinUI = nullptr;              // the coin counter: its icon and its total
  cf::SceneObject* endingSet = nullptr;           // the clear screen
  cf::UiText* stageText = nullptr;
  cf::UiRect* nextBtn = nullptr;
  cf::UiRect* retryBtn = nullptr;
  /// On the fail screen: how many balls arrived of those a clear needs.
  cf::UiText* failText = nullptr;
  cf::UiImage* countFill = nullptr;  // the goal fill bar, filled mode
  cf::UiImage* countFillBG = nullptr;
  cf::UiText* countFillText = nullptr;
  cf::UiRect* effectCoin = nullptr;
  cf::UiRect* effectCoinParent = nullptr;  // found: parent of effectCoin
  cf::UiText* effectCoinText = nullptr;
  cf::UiRect* effectCoinTextParent = nullptr;  // found: parent of effectCoinText
  cf::SceneObject* rvGetBtn = nullptr;         // the video button with its gauge
  cf::SceneObject* cpUI = nullptr;
  cf::UiText* testStageText = nullptr;

  // --- state ---
  float fillValue = 0;  // fill amount per goal ball
  bool isAudio = true;
  bool isHaptic = true;

  void OnCreate() override;
  void OnStart() override;

  void hideStartUi();
  void showGoalUi();
  /// The fill bar and counter take the `arrivals`-th ball.
  void addFillCount(int arrivals);
  void setFillRate();
  /// The fail screen: the retry button 1 s later.
  void onRetryBtn();
  void onClearUi();
  /// The next button's press: the flow decides on an interstitial, then pays out.
  void onNextBtn();
  /// The retry button's press, with the button's own object.
  void onRetry(cf::SceneObject* button);
  /// The payout has started: the next and video buttons go.
  void endAction();
  void onOffSettingPanel();
  /// Closes the settings panel if it is open (a tap on the dimming layer); otherwise nothing.
  void closeSettingPanel();
  void onOffAudioBtn();
  void onOffHapticBtn();
  void resetHud();
  void reloadScene();

  // Coins.
  void onCoinEffect(int coins);
  /// The reward choice opens: the cross-promotion and video buttons, the next button later.
  void nextDelay();

  cf::Routine retryBtnDelay();
  cf::Routine nextBtnDelay();

 private:
  void firstSetUi();
  void setToggle(int index, bool on);
  void setCountText();
  void showFillBar(bool shown);
  void observe(StageRun& run);
  const StageRun& run() const { return *run_; }

  StageRun* run_ = nullptr;
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> entered_;
  cf::FreshOnCopy<cf::Subscription> cupTaken_;
  cf::FreshOnCopy<cf::Subscription> arrived_;
  cf::FreshOnCopy<cf::Subscription> coinEarned_;
};

}  // namespace cupfall
