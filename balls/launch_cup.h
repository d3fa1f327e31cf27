#pragma once
// The launch cup: holds 5 to 8 balls; the player takes hold of it, drags it sideways and lets
// go; it turns half a revolution and the balls fall out. It is also the parent of every ball.

#include <array>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace cf {
class RigidBody;
class SidewaysDrag;
class FingerGesture;
}  // namespace cf

namespace cupfall {

class BallPool;

class LaunchCup : public cf::ComponentOf<LaunchCup> {
 public:
  BallPool* pool = nullptr;           // where the cup takes its balls (scene, required)
  bool isMove = true;                 // false exactly while the player holds the cup
  bool isFirstTouch = false;          // the cup waits to be taken hold of
  std::vector<cf::RigidBody*> balls;  // the current set, in placing order
  cf::SidewaysDrag* lean = nullptr;   // found when created
  cf::FingerGesture* multiSet = nullptr;
  std::array<cf::Vec3, 8> startBallPos{{{0.4f, -0.5f, 0},
                                        {-0.32f, -0.42f, 0},
                                        {0.46f, 0.21f, 0},
                                        {-0.49f, 0.3f, 0},
                                        {0, 0.8f, 0},
                                        {0.68f, 1, 0},
                                        {-0.65f, 1.1f, 0},
                                        {0, 1.5f, 0}}};
  cf::Vec3 startPos{0, 13.5f, -1.5f};
  cf::Wait wait{0.2f};       // after a reset, before the cup can be taken hold of
  cf::Wait startWait{1.0f};  // after start-up
  float rotDir = 0;

  static constexpr float kTurnSeconds = 0.4f;

  void OnCreate() override;
  void OnStart() override;

  void startBallSet();
  void resetBalls();
  /// Every ball under the cup on the merge layer.
  void mergeBall();
  /// Every ball under the cup back on the normal layer.
  void defaultBall();
  cf::Routine customUpdate();

 private:
  cf::Routine armAfter(cf::Wait delay);
  void takeHold();
  void letGo();
  void releaseBalls();
  void setBallLayers(int layer);
  cf::FreshOnCopy<cf::Subscription> restarted_;
};

}  // namespace cupfall
