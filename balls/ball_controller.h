#pragma once
// The ball colours and the colour taps. Here it keeps whether taps are on; the two colour
// sets, the tap switch with its cooldown and the colour notification arrive with the colour
// work.

#include "platform/core/component.h"
#include "platform/core/single_instance.h"

namespace cupfall {

class BallController : public cf::ComponentOf<BallController>,
                       public cf::SingleInstance<BallController> {
 public:
  bool isDefaultColor = true;  // the balls show colour 0
  bool isStart = false;        // taps switch the colour

  void OnCreate() override { claimInstance(); }
  void OnStart() override;
  /// Switches the colour taps on.
  void StartBall() { isStart = true; }
  /// Switches the colour taps off.
  void StopBall() { isStart = false; }
  void ResetBallController() {
    isDefaultColor = true;
    isStart = false;
  }
};

}  // namespace cupfall
