#pragma once
// Keeps the live follow camera on the lowest ball in play, so that the view runs ahead of the
// stream and shows the next brick row while there is still time to decide on a tap. Camera
// triggers and the launch cup still choose the camera and its blend; this only moves the live
// follow camera's target down to a ball that has overtaken it. A relay cup keeps the view while
// it is full, held, tipped and spraying; the trigger of the section under it hands the view back
// to the sprayed balls. Should that trigger have fired already (a ball that missed the cup while
// the cup kept the view), a ball falling a section's pitch below the cup takes the view back
// from the moment the spray starts, with a blend.
//
// Sits on the camera director's object.

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/subscription.h"

namespace cupfall {

class BallPool;

class LeadBallFollow : public cf::ComponentOf<LeadBallFollow> {
 public:
  BallPool* pool = nullptr;  // whose balls it watches (scene, required)
  float overtake = 1.0f;     // world units a ball must be below the followed one to take over
  float giveBackDrop = 40;   // world units a sprayed ball falls below its relay cup to take over

  void OnCreate() override;
  void OnUpdate() override;

 private:
  cf::SceneObject* filledCup_ = nullptr;   // the last relay cup that became full this attempt
  cf::SceneObject* sprayedCup_ = nullptr;  // a relay cup that sprays or sprayed its balls
  cf::FreshOnCopy<cf::Subscription> relayFilled_;
  cf::FreshOnCopy<cf::Subscription> relaySpraying_;
  cf::FreshOnCopy<cf::Subscription> restarted_;
};

}  // namespace cupfall
