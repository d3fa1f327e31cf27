#include "course/relay_cup.h"

#include <cmath>
#include <vector>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "model/game_layers.h"
#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "model/tuning.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/touch_drag.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace cupfall {

namespace {
void setKinematic(BallState& ball, bool kinematic) {
  if (auto* body = ball.object().getComponent<cf::RigidBody>()) body->setKinematic(kinematic);
}

LaunchCup* launchCupOf(const BallPool* pool) {
  cf::SceneObject* parent = pool ? pool->ballParent : nullptr;
  return parent ? parent->getComponent<LaunchCup>() : nullptr;
}
}  // namespace

void RelayCup::OnCreate() {
  lean = object().getComponent<cf::SidewaysDrag>();
  multiSet = object().getComponent<cf::FingerGesture>();
}

void RelayCup::OnEnable() {
  reset_ = stageRunOf(world()).restarted.subscribe([this] { resetCup(); });
  startRoutine(customUpdate(), "customUpdate");
}

void RelayCup::OnDisable() {
  stopAllRoutines();
  resetCup();
  reset_.reset();
}

// ---------------------------------------------------------------- collecting

void RelayCup::OnTriggerEnter(cf::Collider& other) {
  BallState* ball = other.object().getComponent<BallState>();
  // A ball already in the cup that moves inside the volume is caught once; a tipped cup
  // catches none of its own spray.
  if (!ball || ball->object().parent() == &object() || isPoured) return;
  if (catchBall(*ball)) {
    stopRoutine("mergeBallDelay");
    becomeFull();
  }
}

bool RelayCup::catchBall(BallState& ball) {
  if (isFirst) {
    isFirst = false;
    raiseGravity();
    holdAttempt(true);
    startRoutine(mergeBallDelay(), "mergeBallDelay");
  }
  bob();
  ball.object().setParent(&object(), true);
  // Off the merge layer while held: the merge check looks for balls in flight above the cup,
  // and a tall heap in the cup would reach into its box.
  ball.object().setLayer(kBallLayer);
  heldBalls.push_back(&ball);
  ball.freeConstraints();
  if (StageFacts* facts = stageFactsOf(world())) facts->relayCupCaught();
  if (currentCnt >= kMostHeld) recycleOldest();
  ++currentCnt;
  cf::trace(world(), "relay_catch", {{"caught", currentCnt}});
  return currentCnt == stageRunOf(world()).ballsInPlay();
}

// Successive catches move the cup down, up, down, ...
void RelayCup::bob() {
  cf::Vec3 p = object().position();
  p.y += isUp ? kBob : -kBob;
  isUp = !isUp;
  object().setPosition(p);
}

void RelayCup::recycleOldest() {
  BallState* oldest = heldBalls.front();
  heldBalls.pop_front();
  returnHeldBall(*oldest);
}

cf::Routine RelayCup::mergeBallDelay() {
  co_await mergeCheckDelay_;
  show(mergeLook, true);
  if (LaunchCup* cup = launchCupOf(pool)) cup->mergeBall();
  auto* physics = world().system<cf::PhysicsWorld>();
  cf::Vec3 checkPoint = object().position() + kMergeCheckOffset;
  std::vector<cf::Collider*> inFlight;
  for (;;) {
    inFlight.clear();
    if (physics)
      physics->overlapBox(checkPoint, kMergeCheckHalfExtents, cf::layerBit(kMergeLayer), inFlight);
    if (catchBallsAtRest(inFlight) || inFlight.empty()) break;
    co_await mergeCheckInterval_;
  }
  becomeFull();
}

// A ball that came to rest on top of a heap standing above the catch volume, or on a rim, never
// enters the volume: caught where it lies, it no longer counts as in flight. Returns true when
// such a catch made the count, and leaves in `found` only the balls still in flight.
bool RelayCup::catchBallsAtRest(std::vector<cf::Collider*>& found) {
  bool full = false;
  std::erase_if(found, [&](cf::Collider* collider) {
    BallState* ball = collider->object().getComponent<BallState>();
    if (!ball || !restsOnCup(*ball)) return false;
    if (ball->object().parent() != &object()) full = catchBall(*ball) || full;
    return true;
  });
  return full;
}

bool RelayCup::restsOnCup(const BallState& ball) const {
  const auto* body = ball.object().getComponent<cf::RigidBody>();
  if (!body || (!body->isSleeping() && body->velocity().length() > kRestSpeed)) return false;
  const auto* volume = object().getComponent<cf::BoxCollider>();
  if (!volume) return false;
  cf::Vec3 scale = object().lossyScale();
  cf::Vec3 offset = volume->center();
  cf::Vec3 centre = object().position() + cf::Vec3{offset.x * scale.x, offset.y * scale.y, 0};
  float halfWidth = volume->size().x * scale.x / 2 + kRimReach;
  float floor = centre.y - volume->size().y * scale.y / 2;
  cf::Vec3 at = ball.object().position();
  return std::fabs(at.x - centre.x) <= halfWidth && at.y >= floor;
}

// A cup is full once per attempt: a ball still arriving after the merge check declared it full
// makes the count too, and must neither sink the cup again nor give a tipped cup back to the
// player.
void RelayCup::becomeFull() {
  if (hasFilled) return;
  hasFilled = true;
  if (colours) colours->disableTaps();
  startRoutine(fullDelay(), "fullDelay");
}

cf::Routine RelayCup::fullDelay() {
  restoreGravity();
  holdStill();
  sink_ = cf::moveLocalYTo(object(), object().localPosition().y - kSink, kSinkSeconds)
              .setEase(cf::Ease::InExpo);
  show(collectingLook, false);
  if (StageFacts* facts = stageFactsOf(world())) facts->relayCupFilled(&object());
  co_await sinkWait_;
  if (StageFacts* facts = stageFactsOf(world())) facts->relayCupReady();
  show(fullIndicator, true);
  show(fullEffect, true);
  isFull = true;
  cf::trace(world(), "relay_full", {{"caught", currentCnt}});
}

// The caught balls ride with the cup: its sink and its drag move it faster than a heap settles,
// and a heap left to the physics step would spill over the rim.
void RelayCup::holdStill() {
  for (BallState* ball : heldBalls)
    setKinematic(*ball, true);
}

// ---------------------------------------------------------------- the player's move

cf::Routine RelayCup::customUpdate() {
  for (;;) {
    if (const cf::Input* input = world().system<cf::Input>()) {
      if (input->pointerDown() && isFull && multiSet && multiSet->fingerPresent()) takeHold();
      if (input->pointerUp() && isMove) letGo();
    }
    co_await cf::nextFrame;
  }
}

void RelayCup::takeHold() {
  if (LaunchCup* cup = launchCupOf(pool)) cup->defaultBall();
  holdStill();
  isFull = false;
  isMove = true;
  if (lean) lean->setEnabled(true);
  cf::trace(world(), "relay_held");
  if (StageFacts* facts = stageFactsOf(world())) facts->relayCupHeld();
}

void RelayCup::letGo() {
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
              .onStart([this] { startRoutine(moveDelay(), "moveDelay"); });
}

cf::Routine RelayCup::moveDelay() {
  co_await pourAfter_;
  if (colours) colours->enableTaps();
  moveNextCup();
}

void RelayCup::moveNextCup() {
  while (!heldBalls.empty()) {
    BallState* ball = heldBalls.front();
    heldBalls.pop_front();
    lastLevel = ball->level();
    returnHeldBall(*ball);
  }
  show(pourLook, true);
  startRoutine(fallingBall(stageRunOf(world()).ballsInPlay()), "fallingBall");
}

// ---------------------------------------------------------------- the spray

int RelayCup::spraySize(int count) {
  return count < 100 ? 3 : count < 400 ? 7 : 11;
}

cf::Routine RelayCup::fallingBall(int count) {
  StageFacts* facts = stageFactsOf(world());
  if (facts) facts->relayCupSpraying();
  if (count > kMostSprayed) {
    count = kMostSprayed;
    if (facts) facts->ballCountSet(kMostSprayed);
  }
  const int size = spraySize(count);
  cf::trace(world(), "relay_spray", {{"balls", count}, {"burst", size}});
  while (count > 0) {
    for (int i = 0; i < size && count > 0; ++i, --count)
      sprayOne();
    co_await sprayInterval_;
  }
  holdAttempt(false);
  if (StageFacts* again = stageFactsOf(world())) again->relayCupSprayed(&object());
}

// A pool that ran dry sprays fewer balls; it holds far more than a spray takes.
void RelayCup::sprayOne() {
  BallState* ball = pool ? pool->takeBall() : nullptr;
  if (!ball) return;
  ball->setLevel(lastLevel);
  float dx = world().random().range(-kSpraySpread, kSpraySpread);
  ball->object().setPosition(object().position() + cf::Vec3{dx, 0, 0});
  ball->object().setActive(true);
  ball->fallingForce();
}

// ---------------------------------------------------------------- reset

void RelayCup::resetCup() {
  // A reset mid-spray or mid-turn must not pour into the next attempt.
  stopRoutine("mergeBallDelay");
  stopRoutine("fullDelay");
  stopRoutine("moveDelay");
  stopRoutine("fallingBall");
  sink_.kill();
  turn_.kill();
  if (lean) lean->setEnabled(false);
  restoreGravity();
  holdAttempt(false);
  // The held balls go back to the pool: emptied without them, they would leak from it.
  while (!heldBalls.empty()) {
    BallState* ball = heldBalls.front();
    heldBalls.pop_front();
    returnHeldBall(*ball);
  }
  show(fullIndicator, false);
  show(collectingLook, true);
  show(mergeLook, false);
  show(pourLook, false);
  isFirst = true;
  isFull = false;
  hasFilled = false;
  isMove = false;
  isPoured = false;
  isUp = false;
  object().setLocalPosition({0, 0, 0});
  object().setRotation(cf::Quat{});
  currentCnt = 0;
  lastLevel = 0;
}

void RelayCup::returnHeldBall(BallState& ball) {
  ball.object().setActive(false);
  if (pool) ball.object().setParent(pool->ballParent, true);
  setKinematic(ball, false);
  if (pool) pool->returnBall(&ball);
}

// Gravity comes back to the tuning's, whatever it was when the cup first started: a cup
// started while another collected must not keep the raised value.
void RelayCup::raiseGravity() {
  auto* physics = world().system<cf::PhysicsWorld>();
  if (!physics) return;
  physics->setGravity(Tuning::of(world()).gravity * kGravityScale);
  gravityRaised_ = true;
}

void RelayCup::restoreGravity() {
  if (!gravityRaised_) return;
  gravityRaised_ = false;
  if (auto* physics = world().system<cf::PhysicsWorld>())
    physics->setGravity(Tuning::of(world()).gravity);
}

void RelayCup::holdAttempt(bool held) {
  if (held == holdsAttempt_) return;
  holdsAttempt_ = held;
  if (StageFacts* facts = stageFactsOf(world())) facts->relayCupWaits(held);
}

void RelayCup::show(cf::SceneObject* look, bool shown) {
  if (look) look->setActive(shown);
}

}  // namespace cupfall
