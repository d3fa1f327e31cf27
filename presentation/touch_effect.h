#pragma once
// A small effect on the screen overlay where the player touches: on every press the effect's
// holder moves to (press position - half the screen) x 1.1, in pixels from the screen centre,
// and its ripple plays once. Half the screen is taken at each press, so the effect stays under
// the finger after a window resize.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/subscription.h"

namespace cf {
class UiRect;
class UiPressArea;
class UiImage;
}  // namespace cf

namespace cupfall {

class TouchEffect : public cf::ComponentOf<TouchEffect> {
 public:
  /// Where presses are heard: a press area over the whole screen.
  cf::UiPressArea* pressArea = nullptr;
  /// The effect's holder, placed at the press.
  cf::UiRect* effect = nullptr;
  /// Shown at each press; it plays and hides itself.
  cf::SceneObject* ripple = nullptr;

  TouchEffect() = default;
  /// A copy listens to presses of its own once it is live.
  TouchEffect(const TouchEffect& other);

  void OnEnable() override;
  void OnDisable() override;

  /// Places the effect at the press at `pixels` (origin bottom left, y up) and plays it.
  void onTouch(cf::Vec2 pixels);

 private:
  cf::Subscription presses_;
};

/// A ring that grows and fades each time it is shown, then hides itself.
class TouchRipple : public cf::ComponentOf<TouchRipple> {
 public:
  /// How long the ring plays, in seconds.
  float duration = 0.35f;
  /// The ring's scale when it starts and when it ends.
  float startScale = 0.4f;
  float endScale = 1.4f;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cupfall
