/*
 * Counts the balls that enter the cup's trigger and ends the attempt by one of three routes: the
 * count equals the balls in play, a repeated box query above the cup finds nothing falling once
 * the target is reached, or the stall watch sees no progress. All three lead to ClearAction, which
 * sets isClear; later arrivals are then ignored and the polling routines exit. ClearAction asks
 * the UI for a retry below the minimum, and otherwise plays the clear effects and raises
 * clearStage after a delay. ResetGoalCheck puts the count, the position and the clear state back.
 */
#include "course/goal_check.h"

#include <algorithm>
#include <vector>

#include "balls/ball_pool.h"
#include "course/calc_brick.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/tween.h"
#include "platform/core/world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "stage/game_event_manager.h"
#include "stage/stage_manager.h"
#include "stage/tuning.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace cupfall {

namespace {
int ballCount() {
  // Without a UI manager this is 0, which never equals a count just incremented, so the
  // all-arrived route stays closed.
  return UIManager::instance ? UIManager::instance->GetBallCount() : 0;
}
void haptic(int strength) {
  if (HapticManager::instance) HapticManager::instance->HapticPoint(strength);
}
}  // namespace

void GoalCheck::OnCreate() {
  claimInstance();
  cf::SceneObject& cup = object();
  if (cup.childCount() > 0) clearEffectSet = cup.child(cup.childCount() - 1);
}

void GoalCheck::OnStart() {
  if (GameEventManager::instance) {
    GameEventManager::instance->resetStage.subscribe([this] { ResetGoalCheck(); }, this);
  }
  targetCnt = Tuning::of(world()).goalTarget;
}

void GoalCheck::OnTriggerEnter(cf::Collider& other) {
  BallState* ball = other.object().getComponent<BallState>();
  // A ball already marked as in the goal is skipped, so moving about inside the trigger cannot
  // count it twice. Once isClear is set, currentCnt keeps the value the outcome was decided on.
  if (!ball || isClear || ball->GetIsGoal()) return;
  // 1. The first arrival of the attempt.
  if (isFirst) {
    isFirst = false;
    if (StageManager::instance) StageManager::instance->OffOtherStageList();
    if (AudioManager::instance) AudioManager::instance->OnStartVolumeDelay();
    if (UIManager::instance) UIManager::instance->GoalUIOn();
  }
  // 2-4.
  if (AudioManager::instance) AudioManager::instance->OnGoalSound();
  GoalHaptic();
  // Incremented before the comparisons, so they include this ball: with a target of 150, the 150th
  // arrival takes the target branch and does not sink the cup by a step.
  currentCnt += 1;
  ball->GoalInBall();
  if (UIManager::instance) UIManager::instance->AddFillCount();
  ball->FreeConstraints();
  // 5-6.
  if (currentCnt < targetCnt) {
    cf::Vec3 p = object().position();
    p.y -= kSinkPerBall;
    object().setPosition(p);
  } else if (currentCnt == targetCnt) {
    // Returns without the all-arrived test: when the target equals the balls in play,
    // ClearCheckLoop ends the stage instead.
    ReachTarget();
    return;
  }
  // 7.
  if (currentCnt == ballCount()) ClearActionTest();
}

void GoalCheck::ReachTarget() {
  haptic(2);
  // Measured from the height already sunk to: with a target of 150, 149 steps of 0.05 make 7.45,
  // so the drop ends 12.45 below the start.
  float y = object().position().y - 5;
  cf::moveYTo(object(), y, 1.0f).setEase(cf::Ease::OutBounce).onComplete([this] {
    // Read when the one-second drop ends, not when it starts, so balls added meanwhile count
    // towards the heavy threshold.
    if (ballCount() >= Tuning::of(world()).heavyBallCount)
      world().setFixedDeltaTime(Tuning::of(world()).heavyPhysicsStep);
  });
  // Scales the current gravity, not a fixed base, so running this twice would compound the factor.
  if (auto* physics = world().system<cf::PhysicsWorld>())
    physics->setGravity(physics->gravity() * Tuning::of(world()).targetGravityScale);
  cf::trace(world(), "goal_target", {{"arrivals", currentCnt}});
  startRoutine(ClearCheckLoop(), "ClearCheckLoop");
}

void GoalCheck::GoalHaptic() {
  // Lets one pulse through per hapticWait: ten balls landing within 0.04 s give a single pulse.
  if (!isHaptic) return;
  isHaptic = false;
  startRoutine(GoalHapticDelay(), "GoalHapticDelay");
  haptic(1);
}

cf::Routine GoalCheck::GoalHapticDelay() {
  co_await hapticWait;
  isHaptic = true;
}

void GoalCheck::ClearActionTest() {
  ClearAction("all_arrived");
}

void GoalCheck::ClearAction(const char* cause) {
  // Takes back the heavier step that ReachTarget may have set.
  world().setFixedDeltaTime(Tuning::of(world()).physicsStep);
  isClear = true;
  cf::trace(world(), "clear_action",
            {{"arrivals", currentCnt}, {"balls", ballCount()}, {"cause", std::string(cause)}});
  // A failed attempt returns here, before ClearDelay starts, so this path does not raise
  // clearStage.
  if (currentCnt < Tuning::of(world()).clearMinimum) {
    if (UIManager::instance) UIManager::instance->OnRetryBtn();
    return;
  }
  if (AudioManager::instance) AudioManager::instance->OnClearSound();
  if (clearEffectSet) clearEffectSet->setActive(true);
  if (currentCnt >= Tuning::of(world()).burstMinimum) {
    haptic(2);
    Burst();
  } else {
    haptic(1);
  }
  startRoutine(ClearDelay(), "ClearDelay");
}

// Throws the balls in the cup out with an explosion.
void GoalCheck::Burst() {
  auto* physics = world().system<cf::PhysicsWorld>();
  if (!physics) return;
  cf::Vec3 center = object().position();
  // For a cup at the origin this is (-0.5, 0, 2), so the push away from it leans towards -z and
  // +x.
  cf::Vec3 blast = center + cf::Vec3{0, 0, 1} * 2.0f + cf::Vec3{-1, 0, 0} * 0.5f;
  std::vector<cf::Collider*> near;
  physics->overlapSphere(center, 5, ~0u, near);
  for (cf::Collider* c : near) {
    // The sphere query covers all layers, so the tag is what keeps other bodies out of the blast.
    if (!c->object().hasTag(kBallTag)) continue;
    if (auto* rb = c->object().getComponent<cf::RigidBody>()) {
      rb->addExplosionForce(4000, blast, 10, 2, cf::ForceKind::Continuous);
    }
  }
}

cf::Routine GoalCheck::ClearDelay() {
  co_await cf::Wait{Tuning::of(world()).clearDelay};
  if (GameEventManager::instance)
    GameEventManager::instance->raise(GameEventManager::instance->clearStage, "clearStage");
}

cf::Routine GoalCheck::ClearCheckLoop() {
  auto* physics = world().system<cf::PhysicsWorld>();
  std::vector<cf::Collider*> falling;
  for (;;) {
    if (isClear) co_return;
    co_await cf::Wait{Tuning::of(world()).clearCheckInterval};
    // Tested again because another route may have ended the stage during the wait; without it
    // ClearAction could run twice.
    if (isClear) co_return;
    falling.clear();
    // Worked out anew on each pass, as the cup may still be dropping. With a half height of 15 the
    // box spans 6 to 36 units above the cup, which leaves out balls lying lower down in it.
    cf::Vec3 box = object().position() + cf::Vec3{0, kCheckHeight, 0};
    if (physics)
      physics->overlapBox(box, kCheckHalfExtents, cf::layerBit(kBallLayer), falling,
                          cf::TriggerQuery::Ignore);
    if (falling.empty()) {
      if (UIManager::instance) UIManager::instance->SetNewBallCount(currentCnt);
      ClearAction("check");
      co_return;
    }
  }
}

void GoalCheck::StartStallWatch() {
  // Stopping the earlier watch first keeps a second call from leaving two loops running.
  stopRoutine("StallWatch");
  stallWatch.begin(currentCnt, ballCount());
  startRoutine(StallWatchLoop(), "StallWatch");
}

int GoalCheck::BallsQueued() const {
  const StageManager* stage = StageManager::instance;
  if (!stage) return 0;
  int queued = 0;
  for (const StageListController* section : stage->stageList) {
    const cf::SceneObject* row = section ? section->BrickRow() : nullptr;
    if (!row || !row->activeInHierarchy()) continue;
    for (int i = 0; i < row->childCount(); ++i) {
      const CalcBrick* brick = row->child(i)->getComponent<CalcBrick>();
      // A tally that no release routine works off is never released.
      if (brick && brick->object().activeInHierarchy() &&
          brick->isRoutineRunning("OverBallStartCheck"))
        queued += std::max(brick->delayBallCnt, 0);
    }
  }
  return queued;
}

cf::Routine GoalCheck::StallWatchLoop() {
  const cf::SceneObject* balls =
      BallPoolingManager::instance ? BallPoolingManager::instance->GetBallParent() : nullptr;
  while (!isClear) {
    co_await stallWait;
    if (isClear) co_return;
    int queued = BallsQueued();
    if (!stallWatch.stalled(balls, currentCnt, ballCount(), queued, stallWait.seconds)) continue;
    // Taken before SetNewBallCount hands the arrivals to the UI as the new ball count: 200 balls
    // with 180 arrived give 20 lost.
    int lost = ballCount() - currentCnt;
    cf::trace(world(), "stall",
              {{"arrivals", currentCnt},
               {"balls", ballCount()},
               {"lost", lost},
               {"where", StallWatch::whereLost(balls, lost, queued)}});
    if (UIManager::instance) UIManager::instance->SetNewBallCount(currentCnt);
    ClearAction("stall");
    co_return;
  }
}

void GoalCheck::ResetGoalCheck() {
  // The loop ends by itself only when isClear is set, and that is cleared below, so it has to be
  // stopped here or it would run on past the reset.
  stopRoutine("StallWatch");
  isFirst = true;
  isClear = false;
  object().setLocalPosition({0, 0, 0});
  currentCnt = 0;
  if (clearEffectSet) clearEffectSet->setActive(false);
}

}  // namespace cupfall
