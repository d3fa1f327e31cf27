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
  myCol = object().getComponent<cf::SphereCollider>();
  myRb = object().getComponent<cf::RigidBody>();
  myTrail = object().getComponent<cf::Trail>();
}

void BallState::OnEnable() {
  startRoutine(Grow(), "Grow");
}

cf::Routine BallState::Grow() {
  for (int i = 0; i < kGrowSteps; ++i) {
    if (myCol) myCol->setRadius(myCol->radius() + kGrowStep);
    co_await wait;
  }
}

void BallState::OnDisable() {
  stopAllRoutines();
  if (myRb) {
    // The launch cup holds its set kinematic until it turns; a ball swept back before that
    // must not come out of the pool hanging in mid-air.
    myRb->setKinematic(false);
    myRb->setLocks(cf::AxisLock::PositionZ);
    myRb->setVelocity({0, 0, 0});
  }
  if (myCol) myCol->setRadius(kRestRadius);
  isGoal = false;
  calcLevel = 0;
  if (myTrail) myTrail->clear();
}

void BallState::FreeConstraints() {
  if (myRb) myRb->setLocks(cf::AxisLock::None);
}

void BallState::FallingForce() {
  if (myRb) myRb->setVelocity({0, -world().random().range(0.2f, 0.4f), 0});
}

// ---------------------------------------------------------------- BallPoolingManager

void BallPoolingManager::OnCreate() {
  // Global settings, made here once.
  world().setTargetFrameRate(60);
  cf::RenderScene::of(world()).settings.fog.enabled = true;
  // The template is inactive, so the copies start inactive.
  if (!playerBall) return;
  for (int i = 0; i < poolSize; ++i) {
    cf::SceneObject& copy = world().copy(playerBall->object(), ballParent, {0, 0, 0}, cf::Quat{});
    myBall.push_back(copy.getComponent<BallState>());
  }
}

BallState* BallPoolingManager::GetBall() {
  if (myBall.empty()) return nullptr;
  BallState* ball = myBall.front();
  myBall.pop_front();
  return ball;
}

void BallPoolingManager::ReturnBall(BallState* ball) {
  if (!ball) return;
  ball->object().setLayer(kBallLayer);
  myBall.push_back(ball);
}

// ---------------------------------------------------------------- BallCatcher

void BallCatcher::OnTriggerEnter(cf::Collider& other) {
  cf::SceneObject& o = other.object();
  if (!isLast && o.layer() != kMergeLayer) return;
  BallState* ball = o.getComponent<BallState>();
  if (!ball || !pool) return;
  pool->ReturnBall(ball);
  o.setActive(false);
  if (StageFacts* facts = stageFactsOf(world())) facts->ballCaught();
}

}  // namespace cupfall
