#pragma once
// Carries the colour-switch notification to the bricks, which flip their cones on it.

#include "platform/core/component.h"
#include "platform/core/notification.h"
#include "platform/core/single_instance.h"

namespace cupfall {

class ColorEventManager : public cf::ComponentOf<ColorEventManager>,
                          public cf::SingleInstance<ColorEventManager> {
 public:
  cf::Notification ChangeColor;  // raised at every colour switch, before the colours change

  /// Created before the course: bricks subscribe when their pattern is first enabled.
  int executionOrder() const override { return -900; }
  void OnCreate() override { claimInstance(); }
  void OnChangeColor() { ChangeColor.raise(); }
};

}  // namespace cupfall
