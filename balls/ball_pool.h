#pragma once
// The ball pool and the per-ball state. All 4000 balls exist from start-up; takers activate
// the balls they get, returners deactivate them; nothing creates or destroys a ball later.

#include <deque>
#include <vector>

#include "model/game_layers.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace cf {
class SphereCollider;
class RigidBody;
class Trail;
class Collider;
}  // namespace cf

namespace cupfall {

class BallPool;

class BallState final : public cf::ComponentOf<BallState> {
 public:
  cf::SphereCollider* collider = nullptr;  // found when created
  cf::RigidBody* body = nullptr;           // found when created
  cf::Trail* trail = nullptr;              // found when created
  cf::Wait wait{0.05f};                    // the step of the radius growth
  bool isGoal = false;
  BallPool* pool = nullptr;  // the pool it came from, set when the pool makes it

  /// The collider starts small after each activation and grows to full size.
  static constexpr float kRestRadius = 0.1f;
  static constexpr float kGrowStep = 0.05f;
  static constexpr int kGrowSteps = 8;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  int level() const { return level_; }
  void setLevel(int level) { level_ = level; }
  bool inGoal() const { return isGoal; }
  void markInGoal() { isGoal = true; }
  /// Unlocks the rigid body in every axis.
  void freeConstraints();
  /// A small straight-down speed for a freshly poured ball.
  void fallingForce();
  cf::Routine grow();

 private:
  int level_ = 0;                // the section whose bricks act on the ball next
  std::size_t activeIndex_ = 0;  // in the pool's active balls, while active
  friend class BallPool;
};

class BallPool : public cf::ComponentOf<BallPool> {
 public:
  std::deque<BallState*> freeBalls;  // free balls, first in first out
  std::vector<BallState*> balls;     // every ball of the pool, in the order made
  /// The balls whose objects are active, in no order: per-frame passes over the balls in play
  /// read these and nothing of the pooled ones.
  const std::vector<BallState*>& activeBalls() const { return active_; }
  BallState* playerBall = nullptr;        // the template (inactive)
  cf::SceneObject* ballParent = nullptr;  // the launch cup: parent of every ball
  int poolSize = 4000;

  void OnCreate() override;
  /// The next free ball, or nullptr when the pool is empty.
  BallState* takeBall();
  /// Puts the ball on the normal layer and at the end of the queue (no duplicate check).
  void returnBall(BallState* ball);

 private:
  friend class BallState;
  void activated(BallState& ball);
  void deactivated(BallState& ball);
  std::vector<BallState*> active_;
};

/// A trigger volume that takes back balls leaving the play area.
class BallCatcher : public cf::ComponentOf<BallCatcher> {
 public:
  BallPool* pool = nullptr;  // where the balls go back (scene, required)
  bool isLast = true;        // true: takes back every ball; false: only balls on the merge layer
  void OnTriggerEnter(cf::Collider& other) override;
};

}  // namespace cupfall
