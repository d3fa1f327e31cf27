#pragma once
// Keeps the live follow camera on the lowest ball in play, so that the view runs ahead of the
// stream and shows the next brick row while there is still time to decide on a tap. Camera
// triggers and the launch cup still choose the camera and its blend; this only moves the live
// follow camera's target down to a ball that has overtaken it.
//
// Sits on the camera director's object.

#include "platform/core/component.h"

namespace cupfall {

class BallPool;

class LeadBallFollow : public cf::ComponentOf<LeadBallFollow> {
 public:
  BallPool* pool = nullptr;  // whose balls it watches (scene, required)
  float overtake = 1.0f;     // world units a ball must be below the followed one to take over

  void OnUpdate() override;
};

}  // namespace cupfall
