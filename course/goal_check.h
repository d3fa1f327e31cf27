#pragma once
// The goal cup: counts every arriving ball once, sinks a little with each, and decides how the
// stage ends: a fail below the clear minimum, otherwise the clear notification a clear delay
// after the clear action. At its target it drops 5 units and gravity grows (values: Tuning).

#include "course/stall_watch.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/single_instance.h"

namespace cupfall {

class GoalCheck : public cf::ComponentOf<GoalCheck>, public cf::SingleInstance<GoalCheck> {
 public:
  bool isClear = false;
  bool isFirst = true;
  bool isHaptic = true;
  cf::SceneObject* clearEffectSet = nullptr;  // the cup's last child, found when created
  int targetCnt = 150;
  int currentCnt = 0;
  cf::Wait hapticWait{0.04f};

  static constexpr float kSinkPerBall = 0.05f;
  static constexpr cf::Vec3 kCheckHalfExtents{5, 15, 3};
  static constexpr float kCheckHeight = 21;

  void OnCreate() override;
  void OnStart() override;
  void OnTriggerEnter(cf::Collider& other) override;

  /// Watches a released attempt for a stall (see StallWatch): then the balls that arrived
  /// decide the stage, and the trace tells how many balls were lost and where (a stuck ball or
  /// a ball lost from the course would otherwise hold the stage open for ever).
  void StartStallWatch();
  cf::Routine StallWatchLoop();
  StallWatch stallWatch;
  cf::Wait stallWait{0.5f};  // between looks of the stall watch

  void ResetGoalCheck();
  void ClearActionTest();
  void GoalHaptic();
  cf::Routine ClearCheckLoop();
  cf::Routine ClearDelay();
  cf::Routine GoalHapticDelay();

 private:
  void ReachTarget();
  /// The clear action, with what started it for the trace.
  void ClearAction(const char* cause);
  void Burst();
  /// Balls the bricks of the shown course are still to release.
  int BallsQueued() const;
};

}  // namespace cupfall
