#include "course/moving_obstacle.h"

#include "model/game_layers.h"

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"

namespace cupfall {

void MovingObstacle::OnEnable() {
  float target = towardsRight ? kRightTarget : kLeftTarget;
  cf::SceneObject& o = object();
  // Angles are turned as given; positions are mapped into the moving space.
  tweenValue = {movement == Movement::Turn ? target : acrossCourse(target), o.localPosition().y, 0};
  switch (movement) {
    case Movement::Swing: {
      startValue = o.position();
      // The target lies in the space of the obstacle's parent (its track), taken to the world.
      cf::Vec3 to = o.parent() ? o.parent()->transformPoint(tweenValue) : tweenValue;
      moving = cf::moveTo(o, to, duration).setEase(ease).setLoops(-1, cf::LoopType::Yoyo);
      break;
    }
    case Movement::Turn:
      // Recorded in the space it is put back in: a turned track makes world and local differ.
      startValue = o.localEulerAngles();
      moving = cf::rotateLocalTo(o, tweenValue, duration, cf::RotateMode::Shortest)
                   .setEase(ease)
                   .setLoops(-1, cf::LoopType::Incremental);
      break;
    case Movement::Slide:
      startValue = o.localPosition();
      moving = cf::moveLocalTo(o, tweenValue, duration)
                   .setEase(ease)
                   .setLoops(-1, cf::LoopType::Restart);
      break;
    case Movement::Steps:
      isStepping = true;
      startValue = o.localPosition();
      startRoutine(stepLoop(), "stepLoop");
      break;
  }
}

cf::Routine MovingObstacle::stepLoop() {
  cf::Vec3 step{(towardsRight ? kStep : -kStep) * reachScale, 0, 0};
  int steps = 0;
  for (;;) {
    if (!isStepping) {
      moving.reset();
      co_return;
    }
    if (steps > 1) {
      steps = 0;
      object().setLocalPosition(startValue);
    }
    moving = cf::moveLocalTo(object(), object().localPosition() + step, kStepSeconds)
                 .setEase(cf::Ease::InQuart);
    ++steps;
    co_await stepWait_;
  }
}

void MovingObstacle::OnTriggerEnter(cf::Collider& other) {
  if (!other.object().hasTag(kBallTag) || !moving) return;
  if (movement == Movement::Steps) {
    stopAllRoutines();  // a step under way finishes; then the block stays
    return;
  }
  moving->kill();
  moving.reset();
}

void MovingObstacle::OnDisable() {
  stopAllRoutines();
  if (moving) moving->kill();
  moving.reset();
  cf::SceneObject& o = object();
  switch (movement) {
    case Movement::Steps:
      isStepping = false;
      o.setLocalPosition(startValue);
      break;
    case Movement::Slide:
      o.setLocalPosition(startValue);
      break;
    case Movement::Turn:
      o.setLocalEulerAngles(startValue);
      break;
    case Movement::Swing:
      o.setPosition(startValue);
      break;
  }
}

}  // namespace cupfall
