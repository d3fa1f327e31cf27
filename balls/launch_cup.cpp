/*
 * Runs one round of the launch cup: fill it with frozen balls, wait for a press, let the player
 * drag it, then tip it and let the balls fall. A per-frame routine polls the pointer, and two
 * flags carry the state between its steps: isFirstTouch admits one press, isMove is false only
 * during the hold. The stage's restart signal takes the balls back and begins the next round with
 * a fresh set.
 */
#include "balls/launch_cup.h"

#include "balls/ball_pool.h"
#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/tween.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/touch_drag.h"
#include "platform/physics/rigid_body.h"

namespace cupfall {

void LaunchCup::OnCreate() {
  lean = object().getComponent<cf::SidewaysDrag>();
  multiSet = object().getComponent<cf::FingerGesture>();
}

void LaunchCup::OnStart() {
  startRoutine(armAfter(startWait), "armAfter");
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { resetBalls(); });
  startBallSet();
  startRoutine(customUpdate(), "customUpdate");
}

cf::Routine LaunchCup::armAfter(cf::Wait delay) {
  co_await delay;
  isFirstTouch = true;
}

void LaunchCup::startBallSet() {
  // The upper bound is exclusive, so n is 5 to 8; startBallPos has 8 places and is indexed by i
  // below.
  int n = world().random().range(5, 9);
  balls.assign(static_cast<std::size_t>(n), nullptr);
  BallState* first = nullptr;
  for (int i = 0; i < n; ++i) {
    BallState* ball = pool ? pool->takeBall() : nullptr;
    if (!ball) continue;  // the pool always holds far more than a set
    if (!first) first = ball;
    // The ball's own lookups run at its first activation, so ask the object for the body.
    cf::RigidBody* body = ball->object().getComponent<cf::RigidBody>();
    balls[static_cast<std::size_t>(i)] = body;
    // Kinematic before activation, so the ball hangs at its place and rides with the cup until
    // releaseBalls().
    if (body) body->setKinematic(true);
    ball->object().setLocalPosition(startBallPos[static_cast<std::size_t>(i)]);
    ball->object().setActive(true);
  }
  if (StageFacts* facts = stageFactsOf(world()))
    facts->cupFilled(n, first ? &first->object() : nullptr);
  cf::trace(world(), "cup_filled", {{"balls", n}});
}

cf::Routine LaunchCup::customUpdate() {
  for (;;) {
    const cf::Input* input = world().system<cf::Input>();
    if (input) {
      // A press counts only once armAfter() has run; takeHold() clears the flag, so later presses
      // do nothing until the next reset.
      if (input->pointerDown() && isFirstTouch && multiSet && multiSet->fingerPresent()) takeHold();
      if (input->pointerUp() && !isMove) letGo();
    }
    co_await cf::nextFrame;
  }
}

void LaunchCup::takeHold() {
  isFirstTouch = false;
  if (lean) lean->setEnabled(true);
  isMove = false;
  if (StageFacts* facts = stageFactsOf(world())) facts->cupHeld();
  cf::trace(world(), "cup_held");
}

void LaunchCup::letGo() {
  if (lean) lean->setEnabled(false);
  isMove = true;
  // The opening swings over towards the centre line from either side.
  rotDir = object().position().x >= 0 ? 180.0f : -180.0f;
  cf::trace(
      world(), "cup_released",
      {{"x", static_cast<double>(object().position().x)}, {"turn", static_cast<int>(rotDir)}});
  // The balls stay kinematic for the whole 0.4 s turn; physics takes them over only on completion.
  cf::rotateTo(object(), {0, 0, rotDir}, kTurnSeconds, cf::RotateMode::Given)
      .setEase(cf::Ease::Linear)
      .onComplete([this] { releaseBalls(); });
}

void LaunchCup::releaseBalls() {
  for (cf::RigidBody* rb : balls) {
    if (rb) rb->setKinematic(false);
  }
  if (StageFacts* facts = stageFactsOf(world())) facts->cupReleased();
}

void LaunchCup::resetBalls() {
  object().setPosition(startPos);
  object().setRotation(cf::Quat{});
  cf::SceneObject& cup = object();
  // Walks the cup's children rather than `balls`, so active balls that joined after the set was
  // placed go back too.
  for (int i = 0; i < cup.childCount(); ++i) {
    cf::SceneObject* child = cup.child(i);
    if (!child->activeSelf()) continue;
    if (BallState* ball = child->getComponent<BallState>()) {
      if (pool) pool->returnBall(ball);
      child->setActive(false);
    }
  }
  startBallSet();
  startRoutine(armAfter(wait), "armAfter");
}

void LaunchCup::setBallLayers(int layer) {
  cf::SceneObject& cup = object();
  // Inactive balls are included, unlike in resetBalls(), so one activated later already has the
  // current layer.
  for (int i = 0; i < cup.childCount(); ++i) {
    if (cup.child(i)->getComponent<BallState>()) cup.child(i)->setLayer(layer);
  }
}

void LaunchCup::mergeBall() {
  setBallLayers(kMergeLayer);
}
void LaunchCup::defaultBall() {
  setBallLayers(kBallLayer);
}

}  // namespace cupfall
