#pragma once
// The tutorial. Two hints teach the game: the drag hint is up at the start of every stage until
// the first touch of the launch cup (and once more on the third stage, over the first full
// relay cup); the colour hint freezes the first stage where its two marked volumes stand and
// waits for a tap, which changes the ball colour as a normal tap would.

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace cupfall {

class ColourSwitch;

class Tutorial : public cf::ComponentOf<Tutorial> {
 public:
  ColourSwitch* colours = nullptr;          // the colour switch the lesson holds (scene, required)
  cf::SceneObject* firstTutoSet = nullptr;  // the drag hint group: hand and trail
  cf::SceneObject* colorTutoSet = nullptr;  // the colour hint group: hand and text
  bool colorChangeTuto = false;             // the colour hint takes the tap
  cf::WaitRealtime tapWait{1.0f};           // taps this early in the freeze are ignored
  bool relayHintShown = false;  // the drag hint was shown over a full relay cup this attempt

  /// The stage number (zero-based) whose relay cups teach the drag once more: the third stage.
  static constexpr int kRelayLessonStage = 2;

  void OnStart() override;
  /// Takes the tap that ends the colour hint.
  void OnUpdate() override;
  /// A scene reload during the freeze must not leave the next scene standing still.
  void OnDestroy() override;

  /// Hides the drag hint (first touch of the launch cup, or of the full relay cup on stage 3).
  void hideDragHint();
  /// Shows the drag hint over the first full relay cup of an attempt at the third stage.
  void firstRelayCupHint();
  /// Hides the drag hint as the player takes hold of a relay cup at the third stage.
  void relayCupTaken();
  /// Freezes the game (time scale 0) under the colour hint until a tap after 1 s real time.
  void startColourLesson();
  /// Every reset shows the drag hint again.
  void resetTutorial();

  cf::Routine colourLessonDelay();

 private:
  static void show(cf::SceneObject* group, bool on);
  bool freezing_ = false;  // this manager stood game time still
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> cupTaken_;
  cf::FreshOnCopy<cf::Subscription> relayReady_;
  cf::FreshOnCopy<cf::Subscription> relayTaken_;
};

/// A volume in the first stage's course that starts the colour hint when a ball enters it.
/// Armed by every reset at stage 0; from stage 1 on it switches itself off.
class TutorialCaller : public cf::ComponentOf<TutorialCaller> {
 public:
  Tutorial* tutorial = nullptr;  // whose colour lesson it starts (scene, required)
  bool isSecond = false;         // the second volume asks only if the balls show the other colour

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override;

  void resetTutorialCaller();

 private:
  cf::FreshOnCopy<cf::Subscription> restarted_;
};

}  // namespace cupfall
