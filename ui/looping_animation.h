#pragma once
// Small looping animations: the pictures of the two hints, a wind area's spin and the fade-in of
// a relay cup's guide. The colour hint's kinds run on real time, so they move during the
// freeze; everything an object started stops, and its pose rests, when the object is disabled.

#include <array>

#include "platform/core/component.h"
#include "platform/core/easing.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/tween.h"

namespace cf {
class UiRect;
}

namespace cupfall {

class LoopingAnimation : public cf::ComponentOf<LoopingAnimation> {
 public:
  enum class Type : int {
    TutorialHand = 0,   // colour hint's hand: rocks and changes colour
    TutorialText = 1,   // colour hint's text: pulses
    FirstTutoHand = 2,  // drag hint's hand: slides, lifts and tilts
    TutoHandTrail = 3,  // drag hint's trail: slides with the hand
    WindArea = 4,       // a wind area's turning part: spins
    NextCupGuide = 5,   // a relay cup's guide picture: fades in
  };

  Type type = Type::TutorialHand;
  float duration = 1;                                            // period of kinds 0 and 1, seconds
  cf::Ease ease = cf::Ease::Linear;                              // curve of kinds 0 and 1
  std::array<cf::Wait, 2> wait{cf::Wait{1.0f}, cf::Wait{0.7f}};  // the drag hint's two phases
  cf::UiRect* rect = nullptr;                                    // kinds 2 and 3: the object's own
  cf::Tween loopTween;         // the looped tween of kinds 0, 1, 4, 5
  cf::Vec3 startPos{0, 0, 0};  // kinds 2 and 3: rest anchored position
  cf::Quat startRot{};         // rest local rotation

  static constexpr cf::Color kHandBlue = cf::Color::rgba8(76, 91, 255, 255);
  static constexpr cf::Color kHandOrange = cf::Color::rgba8(250, 134, 41, 255);
  /// Canvas units the drag hint slides to the right, and lifts at the end of the slide.
  static constexpr cf::Vec2 kSlide{400, 0};
  static constexpr cf::Vec2 kLift{0, 100};

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  cf::Routine handColourLoop();
  cf::Routine firstHintHandLoop();
  cf::Routine hintTrailLoop();

 private:
  void setHandColor(cf::Color color);
  cf::WaitRealtime colorFirstWait_{0.5f};
  cf::WaitRealtime colorWait_{1.0f};
};

}  // namespace cupfall
