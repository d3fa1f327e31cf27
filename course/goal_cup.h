#pragma once
// The goal cup: reports every arriving ball once, sinks a little with each, and tells the stage
// flow when it expects no more balls (every ball in play arrived, none falls after its target,
// or nothing moves). At its target it drops 5 units and gravity grows (values: Tuning).

#include <vector>

#include "course/course_section.h"
#include "course/stall_watch.h"
#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace cupfall {

class BallPool;

class GoalCup : public cf::ComponentOf<GoalCup> {
 public:
  BallPool* pool = nullptr;              // whose balls the stall watch looks at (scene, required)
  std::vector<CourseSection*> sections;  // the course sections, top to bottom (scene)
  bool isClear = false;
  cf::SceneObject* clearEffectSet = nullptr;  // shown from the clear action to the reset (scene)
  int targetCnt = 150;

  static constexpr float kSinkPerBall = 0.05f;
  static constexpr cf::Vec3 kCheckHalfExtents{5, 15, 3};
  static constexpr float kCheckHeight = 21;

  void OnStart() override;
  void OnTriggerEnter(cf::Collider& other) override;

  /// Watches a released attempt for a stall (see StallWatch): then the balls that arrived
  /// decide the stage, and the trace tells how many balls were lost and where (a stuck ball or
  /// a ball lost from the course would otherwise hold the stage open for ever).
  void startStallWatch();
  cf::Routine stallWatchLoop();
  StallWatch stallWatch;
  cf::Wait stallWait{0.5f};  // between looks of the stall watch

  void resetGoalCup();
  cf::Routine clearCheckLoop();

 private:
  void reachTarget();
  /// Tells the flow no more balls are coming, with what decided it for the trace.
  void settle(const char* cause);
  /// The clear action's part in the cup: its effect, and the burst of a big clear.
  void showClear();
  void burst();
  int arrivals() const;
  int ballCount() const;
  /// Balls the bricks of the shown course are still to release.
  int ballsQueued() const;
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> entered_;
};

}  // namespace cupfall
