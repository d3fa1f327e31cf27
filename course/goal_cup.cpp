/*
 * Reports balls entering the cup to StageFacts and reads the counts back from StageRun, keeping no
 * tally of its own. Three routes lead to settle, which closes the cup and passes on the cause: all
 * balls arrived, nothing falling above the cup after the target, or a stall. The stage's phases
 * drive the rest: Pouring starts the stall watch, Settling shows the clear effect, and a restart
 * resets the cup.
 */
#include "course/goal_cup.h"

#include <algorithm>
#include <vector>

#include "balls/ball_pool.h"
#include "course/brick.h"
#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "model/tuning.h"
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

namespace cupfall {

namespace {
StageFacts* factsOf(const cf::Component& c) {
  return stageFactsOf(c.world());
}
}  // namespace

int GoalCup::arrivals() const {
  return stageRunOf(world()).arrivals();
}

int GoalCup::ballCount() const {
  return stageRunOf(world()).ballsInPlay();
}

void GoalCup::OnStart() {
  StageRun& run = stageRunOf(world());
  restarted_ = run.restarted.subscribe([this] { resetGoalCup(); });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Pouring) startStallWatch();
    // The effect hangs on the phase, not on settle, so a settled cup shows nothing unless the
    // stage enters Settling.
    if (phase == StagePhase::Settling) showClear();
  });
  targetCnt = Tuning::of(world()).goalTarget;
}

void GoalCup::OnTriggerEnter(cf::Collider& other) {
  BallState* ball = other.object().getComponent<BallState>();
  // isClear closes the cup to late balls, and the inGoal test keeps one ball from being reported
  // twice.
  if (!ball || isClear || ball->inGoal()) return;
  // Reported before arrivals() is read below, so that the count compared with the target can
  // include this ball.
  if (StageFacts* facts = factsOf(*this)) facts->ballArrived();
  ball->markInGoal();
  ball->freeConstraints();
  int count = arrivals();
  if (count < targetCnt) {
    cf::Vec3 p = object().position();
    // With a target of 100, the first 99 arrivals lower the cup by 4.95 in all; later ones no
    // longer move it in steps.
    p.y -= kSinkPerBall;
    object().setPosition(p);
  } else if (count == targetCnt) {
    reachTarget();
    // Skips the all-arrived test, leaving clearCheckLoop to settle the stage even when the target
    // is also the last ball.
    return;
  }
  if (count == ballCount()) settle("all_arrived");
}

void GoalCup::reachTarget() {
  if (StageFacts* facts = factsOf(*this)) facts->goalTargetReached();
  float y = object().position().y - 5;
  cf::moveYTo(object(), y, 1.0f).setEase(cf::Ease::OutBounce).onComplete([this] {
    // Evaluated as the drop finishes, so it sees the balls in play at that moment.
    if (ballCount() >= Tuning::of(world()).heavyBallCount)
      world().setFixedDeltaTime(Tuning::of(world()).heavyPhysicsStep);
  });
  if (auto* physics = world().system<cf::PhysicsWorld>())
    physics->setGravity(physics->gravity() * Tuning::of(world()).targetGravityScale);
  cf::trace(world(), "goal_target", {{"arrivals", arrivals()}});
  startRoutine(clearCheckLoop(), "clearCheckLoop");
}

void GoalCup::settle(const char* cause) {
  // Set before the report, so whatever goalSettled sets off already finds the cup closed.
  isClear = true;
  if (StageFacts* facts = factsOf(*this)) facts->goalSettled(cause);
}

void GoalCup::showClear() {
  if (clearEffectSet) clearEffectSet->setActive(true);
  if (arrivals() >= Tuning::of(world()).burstMinimum) burst();
}

// Throws the balls in the cup out with an explosion.
void GoalCup::burst() {
  auto* physics = world().system<cf::PhysicsWorld>();
  if (!physics) return;
  cf::Vec3 center = object().position();
  // Offset by 2 in z and -0.5 in x from the cup, so the balls are thrown to one side instead of
  // evenly outwards.
  cf::Vec3 blast = center + cf::Vec3{0, 0, 1} * 2.0f + cf::Vec3{-1, 0, 0} * 0.5f;
  std::vector<cf::Collider*> near;
  physics->overlapSphere(center, 5, ~0u, near);
  for (cf::Collider* c : near) {
    if (!c->object().hasTag(kBallTag)) continue;
    if (auto* rb = c->object().getComponent<cf::RigidBody>()) {
      rb->addExplosionForce(4000, blast, 10, 2, cf::ForceKind::Continuous);
    }
  }
}

cf::Routine GoalCup::clearCheckLoop() {
  auto* physics = world().system<cf::PhysicsWorld>();
  std::vector<cf::Collider*> falling;
  for (;;) {
    if (isClear) co_return;
    co_await cf::Wait{Tuning::of(world()).clearCheckInterval};
    // A stall or the last arrival may have settled the stage during the wait; a second settle
    // would report another cause.
    if (isClear) co_return;
    falling.clear();
    // Follows the cup while it drops. The box reaches from 6 to 36 units above it, so a heap below
    // that does not count as falling.
    cf::Vec3 box = object().position() + cf::Vec3{0, kCheckHeight, 0};
    if (physics)
      physics->overlapBox(box, kCheckHalfExtents, cf::layerBit(kBallLayer), falling,
                          cf::TriggerQuery::Ignore);
    // Without a physics world the list stays empty, and the first look settles the stage.
    if (falling.empty()) {
      settle("check");
      co_return;
    }
  }
}

void GoalCup::startStallWatch() {
  stopRoutine("StallWatch");
  stallWatch.begin(arrivals(), ballCount());
  startRoutine(stallWatchLoop(), "StallWatch");
}

int GoalCup::ballsQueued() const {
  int queued = 0;
  for (const CourseSection* section : sections) {
    const cf::SceneObject* row = section ? section->brickRow() : nullptr;
    // A section without a shown row, or with an inactive one, adds nothing to the queue.
    if (!row || !row->activeInHierarchy()) continue;
    for (int i = 0; i < row->childCount(); ++i) {
      const Brick* brick = row->child(i)->getComponent<Brick>();
      // A tally that no release routine works off is never released.
      if (brick && brick->object().activeInHierarchy() &&
          brick->isRoutineRunning("overBallStartCheck"))
        queued += std::max(brick->delayBallCnt, 0);
    }
  }
  return queued;
}

cf::Routine GoalCup::stallWatchLoop() {
  const cf::SceneObject* balls = pool ? pool->ballParent : nullptr;
  while (!isClear) {
    co_await stallWait;
    if (isClear) co_return;
    // A stage never ends while the player still has a move: a relay cup waits to be poured.
    if (stageRunOf(world()).relayCupsWaiting() > 0) {
      // Begins again from the present counts at each look while a cup waits, so the watch judges
      // progress only from the last such look.
      stallWatch.begin(arrivals(), ballCount());
      continue;
    }
    int queued = ballsQueued();
    if (!stallWatch.stalled(balls, arrivals(), ballCount(), queued, stallWait.seconds)) continue;
    // For example, 120 balls in play and 90 arrivals give 30 lost.
    int lost = ballCount() - arrivals();
    cf::trace(world(), "stall",
              {{"arrivals", arrivals()},
               {"balls", ballCount()},
               {"lost", lost},
               {"where", StallWatch::whereLost(balls, sections, lost, queued)}});
    settle("stall");
    co_return;
  }
}

void GoalCup::resetGoalCup() {
  // Clearing isClear takes away the loop's own exit, so the watch is stopped explicitly; the next
  // Pouring phase starts a new one.
  stopRoutine("StallWatch");
  isClear = false;
  // The cup's resting place is its parent's origin, so this undoes both the small steps and the
  // drop at the target.
  object().setLocalPosition({0, 0, 0});
  if (clearEffectSet) clearEffectSet->setActive(false);
}

}  // namespace cupfall
