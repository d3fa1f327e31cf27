#pragma once
// A moving obstacle: a bar or block that slides or turns without end, by its movement; the
// first ball that touches it stops it where it is, until it is next enabled. Disabling puts it
// back where it started.
//
// The movements' reach is given as on a course 40 units wide whose middle is x = 5: a target
// x of 25 to the right, -15 to the left, steps of 10. `reachCentre` and `reachScale` map that
// onto the space the obstacle moves in: x = (given - reachCentre) * reachScale. The defaults
// take the numbers as they are; the course builder sets the centre to 5 and the scale to the
// obstacle's own reach over 20, so that the targets land just inside the rails (see
// stage/course_data.cpp).

#include <optional>

#include "platform/core/component.h"
#include "platform/core/easing.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/tween.h"

namespace cupfall {

class MovingObstacle : public cf::ComponentOf<MovingObstacle> {
 public:
  enum class Movement {
    Swing,  ///< world position to the target and back, without end
    Turn,   ///< local rotation on by the target's Euler angles each loop, without end
    Slide,  ///< local position to the target, then from the start again, without end
    Steps,  ///< two steps sideways, one every 2 s, then back to the start at once
  };

  Movement movement = Movement::Swing;  ///< scene-set
  float duration = 1;                   ///< seconds of one tween (swing, turn, slide)
  bool towardsRight = true;             ///< to the right target (or +x steps), else the left
  cf::Ease ease = cf::Ease::Linear;     ///< easing of the tween (swing, turn, slide)
  float reachCentre = 0;                ///< the given x that maps to the moving space's x = 0
  float reachScale = 1;                 ///< units of the moving space per given unit
  cf::Vec3 tweenValue{};                ///< the target, set when enabled: (x or angle, local y, 0)
  cf::Vec3 startValue{};   ///< where it started: world position (swing), local Euler angles
                           ///< (turn), local position (slide, steps)
  bool isStepping = true;  ///< steps: the stepping routine may go on
  std::optional<cf::Tween> moving;  ///< the running tween, none once a ball stopped it

  static constexpr float kRightTarget = 25;
  static constexpr float kLeftTarget = -15;
  static constexpr float kStep = 10;
  static constexpr float kStepSeconds = 0.5f;
  static constexpr float kStepPeriod = 2;

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override;

  /// Moves on by one step every 2 s (counted from the start of each move).
  cf::Routine stepLoop();

 private:
  /// A given x in the space the obstacle moves in.
  float acrossCourse(float given) const { return (given - reachCentre) * reachScale; }

  cf::Wait stepWait_{kStepPeriod};
};

}  // namespace cupfall
