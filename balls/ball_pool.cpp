/*
 * Keeps a fixed stock of balls in circulation. The pool copies its template into a queue; takers
 * get the front ball, and the catcher puts balls back at the end and deactivates them. Switching a
 * ball's object on or off drives the rest: enabling lists it as active and starts its collider
 * growing, disabling unlists it and restores its resting state for the next use.
 */
#include "balls/ball_pool.h"

#include "model/stage_facts.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/render_scene.h"
#include "platform/render/trail.h"

namespace cupfall {

// ---------------------------------------------------------------- BallState

void BallState::OnCreate() {
  collider = object().getComponent<cf::SphereCollider>();
  body = object().getComponent<cf::RigidBody>();
  trail = object().getComponent<cf::Trail>();
}

void BallState::OnEnable() {
  if (pool) pool->activated(*this);
  startRoutine(grow(), "grow");
}

// Adds to the current radius, one step per wait: from 0.1 to 0.5 in 8 steps of 0.05. This relies
// on OnDisable stopping the routine and setting the radius back.
cf::Routine BallState::grow() {
  for (int i = 0; i < kGrowSteps; ++i) {
    if (collider) collider->setRadius(collider->radius() + kGrowStep);
    co_await wait;
  }
}

void BallState::OnDisable() {
  if (pool) pool->deactivated(*this);
  stopAllRoutines();
  if (body) {
    // The launch cup holds its set kinematic until it turns; a ball swept back before that
    // must not come out of the pool hanging in mid-air.
    body->setKinematic(false);
    body->setLocks(cf::AxisLock::PositionZ);
    body->setVelocity({0, 0, 0});
  }
  if (collider) collider->setRadius(kRestRadius);
  isGoal = false;
  level_ = 0;
  if (trail) trail->clear();
}

void BallState::freeConstraints() {
  if (body) body->setLocks(cf::AxisLock::None);
}

void BallState::fallingForce() {
  if (body) body->setVelocity({0, -world().random().range(0.2f, 0.4f), 0});
}

// ---------------------------------------------------------------- BallPool

void BallPool::OnCreate() {
  // Global settings, made here once.
  world().setTargetFrameRate(60);
  cf::RenderScene::of(world()).settings.fog.enabled = true;
  // The template is inactive, so the copies start inactive.
  if (!playerBall) return;
  for (int i = 0; i < poolSize; ++i) {
    cf::SceneObject& copy = world().copy(playerBall->object(), ballParent, {0, 0, 0}, cf::Quat{});
    balls.push_back(copy.getComponent<BallState>());
    // Setting this after the copy is early enough because the copy is inactive: OnEnable needs the
    // pointer only at the first activation.
    balls.back()->pool = this;
    freeBalls.push_back(balls.back());
  }
}

BallState* BallPool::takeBall() {
  if (freeBalls.empty()) return nullptr;
  BallState* ball = freeBalls.front();
  freeBalls.pop_front();
  return ball;
}

// Doesn't deactivate the ball; the caller does that.
void BallPool::returnBall(BallState* ball) {
  if (!ball) return;
  ball->object().setLayer(kBallLayer);
  freeBalls.push_back(ball);
}

void BallPool::activated(BallState& ball) {
  ball.activeIndex_ = active_.size();
  active_.push_back(&ball);
}

void BallPool::deactivated(BallState& ball) {
  // The index may be left over from an earlier activation, so the slot must also hold this very
  // ball.
  const std::size_t at = ball.activeIndex_;
  if (at >= active_.size() || active_[at] != &ball) return;
  // Fills the hole with the last ball, without shifting the others: removing A from A, B, C leaves
  // C, B.
  active_[at] = active_.back();
  active_[at]->activeIndex_ = at;
  active_.pop_back();
}

// ---------------------------------------------------------------- BallCatcher

void BallCatcher::OnTriggerEnter(cf::Collider& other) {
  cf::SceneObject& o = other.object();
  if (!isLast && o.layer() != kMergeLayer) return;
  BallState* ball = o.getComponent<BallState>();
  if (!ball || !pool) return;
  pool->returnBall(ball);
  o.setActive(false);
  if (StageFacts* facts = stageFactsOf(world())) facts->ballCaught();
}

}  // namespace cupfall
