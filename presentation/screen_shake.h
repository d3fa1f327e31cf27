#pragma once
// Shakes the picture sideways for a moment when a count wall breaks, so that the break reads as
// an event: the real camera's lens shifts left and right, fading out, without moving the camera
// (the framing and the look-ahead stay as they are). Costs nothing while nothing shakes.
//
// Sits on the camera director's object.

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/subscription.h"

namespace cupfall {

class ScreenShake : public cf::ComponentOf<ScreenShake> {
 public:
  float amplitude = 0.035f;  // the first swing, in halves of the screen's width
  float seconds = 0.4f;      // how long a shake lasts
  float swingsPerSecond = 14;

  void OnCreate() override;
  void OnUpdate() override;

  /// Starts a shake now (again from its strongest if one is running).
  void shake();
  /// The sideways lens shift `t` seconds into a shake.
  float offsetAt(float t) const;

 private:
  float left_ = 0;  // seconds of shaking still to come
  cf::FreshOnCopy<cf::Subscription> wallBroke_;
  cf::FreshOnCopy<cf::Subscription> restarted_;
};

}  // namespace cupfall
