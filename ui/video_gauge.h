#pragma once
// The rewarded-video gauge: when the reward choice opens, one of three gauge faces is drawn and
// an arrow swings over it, there and back once a second each way. Pressing the video button,
// with a video ready, stops the arrow; the face's zone under it picks a multiplier of 2, 3 or 5
// for the stage's coins, the video is asked for 0.5 s later, and the next button comes back
// 3 s after that, or at once when the video closes without paying or fails to open. Pressed without
// a video ready, the button does nothing until the next reset.

#include <array>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/core/subscription.h"
#include "platform/core/tween.h"

namespace cf {
class UiButton;
}

namespace cupfall {

/// The multiplier gauge face `face` (0 to 2) gives with the arrow at `zDegrees` (its local z
/// angle, any turn; read to a thousandth of a degree, so a stop on a zone's edge reads as the
/// edge). Faces outside 0 to 2 give 2.
int multiplierAt(int face, float zDegrees);

class VideoGauge : public cf::ComponentOf<VideoGauge> {
 public:
  /// The three gauge faces, hidden at rest.
  std::array<cf::SceneObject*, 3> faces{};
  /// Swings over the face shown; its rotation in the scene is its rest (z = 90).
  cf::SceneObject* arrow = nullptr;
  /// The video button, which holds the gauge; hidden while the video is asked for.
  cf::UiButton* videoButton = nullptr;
  /// The next button, hidden with the video button and made active again after returnWait,
  /// or as soon as the video closes unpaid.
  cf::SceneObject* nextButton = nullptr;
  /// From the press to the video request.
  cf::Wait requestWait{0.5f};
  /// From the video request to the next button's return.
  cf::Wait returnWait{3.0f};

  /// The video paid its reward in this stage: the multiplier picked.
  cf::FreshOnCopy<cf::Signal<int>> rewarded;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Draws a face and starts the arrow (the reward choice opens).
  void Swing();
  /// The video button's press.
  void press();
  /// Back to rest: hidden, multiplier 2, a press allowed again. A reward that arrives after a
  /// reset belongs to a stage already paid and is dropped.
  void reset();

  /// The multiplier picked by the last press (2 until then).
  int multiplier() const { return multiplier_; }
  /// The face shown (0 to 2).
  int face() const { return face_; }
  /// The video button has been pressed since the last reset.
  bool pressed() const { return pressed_; }
  /// The arrow is swinging.
  bool swinging() const { return swing_.active(); }

 private:
  cf::Routine videoRequestDelay();
  void onRewarded(int attempt);
  void onClosedUnpaid(int attempt);
  void showButtons(bool shown);

  int multiplier_ = 2;
  int face_ = 0;
  bool pressed_ = false;
  cf::Quat restRotation_{};
  cf::Tween swing_;
  int attempt_ = 0;                              // grows at every reset
  cf::FreshOnCopy<std::shared_ptr<int>> alive_;  // the ad wrapper's reward callback checks it
  cf::FreshOnCopy<cf::Subscription> presses_;
};

}  // namespace cupfall
