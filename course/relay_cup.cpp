#include "course/relay_cup.h"

#include <vector>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "model/tuning.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/touch_drag.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace cupfall {

namespace {
void setKinematic(BallState& ball, bool kinematic) {
  if (auto* body = ball.object().getComponent<cf::RigidBody>()) body->setKinematic(kinematic);
}

LaunchCup* launchCupOf(const BallPoolingManager* pool) {
  cf::SceneObject* parent = pool ? pool->GetBallParent() : nullptr;
  return parent ? parent->getComponent<LaunchCup>() : nullptr;
}
}  // namespace

void RelayCup::OnCreate() {
  lean = object().getComponent<cf::SidewaysDrag>();
  multiSet = object().getComponent<cf::FingerGesture>();
}

void RelayCup::OnEnable() {
  reset_ = stageRunOf(world()).restarted.subscribe([this] { ResetNextCup(); });
  startRoutine(CustomUpdate(), "CustomUpdate");
}

void RelayCup::OnDisable() {
  stopAllRoutines();
  ResetNextCup();
  reset_.reset();
}

// ---------------------------------------------------------------- collecting

void RelayCup::OnTriggerEnter(cf::Collider& other) {
  BallState* ball = other.object().getComponent<BallState>();
  // A ball already in the cup that moves inside the volume is caught once; a tipped cup
  // catches none of its own spray.
  if (!ball || ball->object().parent() == &object() || isPoured) return;
  Catch(*ball);
}

void RelayCup::Catch(BallState& ball) {
  if (isFirst) {
    isFirst = false;
    RaiseGravity();
    HoldAttempt(true);
    startRoutine(MergeBallDelay(), "MergeBallDelay");
  }
  Bob();
  ball.object().setParent(&object(), true);
  ballTemp.push_back(&ball);
  ball.FreeConstraints();
  if (currentCnt >= kMostHeld) RecycleOldest();
  ++currentCnt;
  cf::trace(world(), "relay_catch", {{"caught", currentCnt}});
  if (currentCnt == stageRunOf(world()).ballsInPlay()) {
    stopRoutine("MergeBallDelay");
    BecomeFull();
  }
}

// Successive catches move the cup down, up, down, ...
void RelayCup::Bob() {
  cf::Vec3 p = object().position();
  p.y += isUp ? kBob : -kBob;
  isUp = !isUp;
  object().setPosition(p);
}

void RelayCup::RecycleOldest() {
  BallState* oldest = ballTemp.front();
  ballTemp.pop_front();
  ReturnHeldBall(*oldest);
}

cf::Routine RelayCup::MergeBallDelay() {
  co_await mergeCheckDelay_;
  Show(mergeLook, true);
  if (LaunchCup* cup = launchCupOf(pool)) cup->MergeBall();
  auto* physics = world().system<cf::PhysicsWorld>();
  cf::Vec3 checkPoint = object().position() + kMergeCheckOffset;
  std::vector<cf::Collider*> inFlight;
  for (;;) {
    inFlight.clear();
    if (physics)
      physics->overlapBox(checkPoint, kMergeCheckHalfExtents, cf::layerBit(kMergeLayer), inFlight);
    if (inFlight.empty()) break;
    co_await mergeCheckInterval_;
  }
  BecomeFull();
}

void RelayCup::BecomeFull() {
  if (colours) colours->StopBall();
  startRoutine(FullDelay(), "FullDelay");
}

cf::Routine RelayCup::FullDelay() {
  RestoreGravity();
  sink_ = cf::moveLocalYTo(object(), object().localPosition().y - kSink, kSinkSeconds)
              .setEase(cf::Ease::InExpo);
  Show(collectingLook, false);
  co_await sinkWait_;
  Show(fullIndicator, true);
  Show(fullEffect, true);
  isFull = true;
  cf::trace(world(), "relay_full", {{"caught", currentCnt}});
}

// ---------------------------------------------------------------- the player's move

cf::Routine RelayCup::CustomUpdate() {
  for (;;) {
    if (const cf::Input* input = world().system<cf::Input>()) {
      if (input->pointerDown() && isFull && multiSet && multiSet->fingerPresent()) TakeHold();
      if (input->pointerUp() && isMove) LetGo();
    }
    co_await cf::nextFrame;
  }
}

void RelayCup::TakeHold() {
  if (LaunchCup* cup = launchCupOf(pool)) cup->DefaultBall();
  // The caught balls ride with the cup.
  for (BallState* ball : ballTemp)
    setKinematic(*ball, true);
  isFull = false;
  isMove = true;
  if (lean) lean->setEnabled(true);
  cf::trace(world(), "relay_held");
}

void RelayCup::LetGo() {
  isMove = false;
  isPoured = true;
  if (lean) lean->setEnabled(false);
  // Unlike the launch cup, a cup standing exactly on the centre line turns the other way.
  rotDir = object().position().x > 0 ? 180.0f : -180.0f;
  cf::trace(
      world(), "relay_released",
      {{"x", static_cast<double>(object().position().x)}, {"turn", static_cast<int>(rotDir)}});
  turn_ = cf::rotateTo(object(), {0, 0, rotDir}, kTurnSeconds, cf::RotateMode::Given)
              .setEase(cf::Ease::Linear)
              .onStart([this] { startRoutine(MoveDelay(), "MoveDelay"); });
}

cf::Routine RelayCup::MoveDelay() {
  co_await pourAfter_;
  if (colours) colours->StartBall();
  MoveNextCup();
}

void RelayCup::MoveNextCup() {
  while (!ballTemp.empty()) {
    BallState* ball = ballTemp.front();
    ballTemp.pop_front();
    calcLevelTemp = ball->GetCalcLevel();
    ReturnHeldBall(*ball);
  }
  Show(pourLook, true);
  startRoutine(FallingBall(stageRunOf(world()).ballsInPlay()), "FallingBall");
}

// ---------------------------------------------------------------- the spray

int RelayCup::SpraySize(int count) {
  return count < 100 ? 3 : count < 400 ? 7 : 11;
}

cf::Routine RelayCup::FallingBall(int count) {
  if (count > kMostSprayed) {
    count = kMostSprayed;
    if (StageFacts* facts = stageFactsOf(world())) facts->ballCountSet(kMostSprayed);
  }
  const int size = SpraySize(count);
  cf::trace(world(), "relay_spray", {{"balls", count}, {"burst", size}});
  while (count > 0) {
    for (int i = 0; i < size && count > 0; ++i, --count)
      SprayOne();
    co_await sprayInterval_;
  }
  HoldAttempt(false);
}

// A pool that ran dry sprays fewer balls; it holds far more than a spray takes.
void RelayCup::SprayOne() {
  BallState* ball = pool ? pool->GetBall() : nullptr;
  if (!ball) return;
  ball->SetCalcLevel(calcLevelTemp);
  float dx = world().random().range(-kSpraySpread, kSpraySpread);
  ball->object().setPosition(object().position() + cf::Vec3{dx, 0, 0});
  ball->object().setActive(true);
  ball->FallingForce();
}

// ---------------------------------------------------------------- reset

void RelayCup::ResetNextCup() {
  // A reset mid-spray or mid-turn must not pour into the next attempt.
  stopRoutine("MergeBallDelay");
  stopRoutine("FullDelay");
  stopRoutine("MoveDelay");
  stopRoutine("FallingBall");
  sink_.kill();
  turn_.kill();
  if (lean) lean->setEnabled(false);
  RestoreGravity();
  HoldAttempt(false);
  // The held balls go back to the pool: emptied without them, they would leak from it.
  while (!ballTemp.empty()) {
    BallState* ball = ballTemp.front();
    ballTemp.pop_front();
    ReturnHeldBall(*ball);
  }
  Show(fullIndicator, false);
  Show(collectingLook, true);
  Show(mergeLook, false);
  Show(pourLook, false);
  isFirst = true;
  isFull = false;
  isMove = false;
  isPoured = false;
  isUp = false;
  object().setLocalPosition({0, 0, 0});
  object().setRotation(cf::Quat{});
  currentCnt = 0;
  calcLevelTemp = 0;
}

void RelayCup::ReturnHeldBall(BallState& ball) {
  ball.object().setActive(false);
  if (pool) ball.object().setParent(pool->GetBallParent(), true);
  setKinematic(ball, false);
  if (pool) pool->ReturnBall(&ball);
}

// Gravity comes back to the tuning's, whatever it was when the cup first started: a cup
// started while another collected must not keep the raised value.
void RelayCup::RaiseGravity() {
  auto* physics = world().system<cf::PhysicsWorld>();
  if (!physics) return;
  physics->setGravity(Tuning::of(world()).gravity * kGravityScale);
  gravityRaised_ = true;
}

void RelayCup::RestoreGravity() {
  if (!gravityRaised_) return;
  gravityRaised_ = false;
  if (auto* physics = world().system<cf::PhysicsWorld>())
    physics->setGravity(Tuning::of(world()).gravity);
}

void RelayCup::HoldAttempt(bool held) {
  if (held == holdsAttempt_) return;
  holdsAttempt_ = held;
  if (StageFacts* facts = stageFactsOf(world())) facts->relayCupWaits(held);
}

void RelayCup::Show(cf::SceneObject* look, bool shown) {
  if (look) look->setActive(shown);
}

}  // namespace cupfall
