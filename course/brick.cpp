#include "course/brick.h"

#include <vector>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "model/game_layers.h"
#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/text_label.h"

namespace cupfall {

int Brick::ballCount() {
  return stageRunOf(world()).ballsInPlay();
}

void Brick::addBalls(int count) {
  if (StageFacts* facts = stageFactsOf(world())) facts->ballsSpawned(count);
}

void Brick::OnCreate() {
  valueLabel = object().getComponent<cf::TextLabel>();
}

// ---------------------------------------------------------------- enabling and disabling

void Brick::OnEnable() {
  if (colours) switched_ = colours->switched.subscribe([this] { flipCones(); });
  StageRun& run = stageRunOf(world());
  restarted_ = run.restarted.subscribe([this] { setConesForFirstColour(); });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Cleared) resetBrick();
  });
  // Bricks of wide rows keep the values the layout pairs for them.
  cf::SceneObject* row = object().parent();
  if (row && row->childCount() >= kRowRotChildren) isRot = true;
  // Once sections draw their patterns, plain bricks draw their values too.
  if (run.stageNumber() >= run.firstDrawnStage() && !isRot) multiplier = 0;
  if (isRandom) {
    setUpHiddenMultiplier();
  } else {
    setUpMultiplier();
  }
}

void Brick::OnDisable() {
  stopAllRoutines();
  if (valueLabel) valueLabel->fontSize = kBaseFontSize;
  // A hidden brick hides a fresh value after every layout.
  if (multiplier >= 5) isRandom = true;
  const StageRun& run = stageRunOf(world());
  if (run.stageNumber() >= run.firstDrawnStage() && !isRot) multiplier = 0;
  switched_.reset();
  restarted_.reset();
  entered_.reset();
}

void Brick::setUpMultiplier() {
  if (multiplier == 0 && !isRot) multiplier = world().random().range(2, 5);
  setLabel("X" + std::to_string(multiplier));
  setConesForFirstColour();
}

void Brick::setUpHiddenMultiplier() {
  if (isRandom) {
    multiplier = world().random().range(5, 9);
    setLabel("???");
  }
  setConesForFirstColour();
}

void Brick::setLabel(const std::string& text) {
  if (valueLabel) valueLabel->text = text;
}

// ---------------------------------------------------------------- cones

void Brick::setConesForFirstColour() {
  if (!coneSet) return;
  // A flip still running would otherwise finish after this and undo it.
  coneTween.kill();
  coneTween = {};
  if (isDefault) {
    coneSet->setActive(false);
    coneSet->setLocalScale({1, 0.1f, 1});
  } else {
    coneSet->setActive(true);
    coneSet->setLocalScale({1, 1, 1});
  }
}

void Brick::flipCones() {
  if (!coneSet) return;
  coneTween.kill();
  if (coneSet->activeSelf()) {
    coneTween = cf::scaleAxisTo(*coneSet, 1, 0.1f, kConeTweenSeconds)
                    .setEase(cf::Ease::Linear)
                    .onComplete([this] {
                      coneSet->setActive(false);
                      coneTween = {};
                    });
  } else {
    coneSet->setActive(true);
    coneTween = cf::scaleAxisTo(*coneSet, 1, 1.0f, kConeTweenSeconds)
                    .setEase(cf::Ease::Linear)
                    .onComplete([this] { coneTween = {}; });
  }
}

// ---------------------------------------------------------------- balls entering and leaving

BallState* Brick::ballOf(cf::Collider& other) const {
  BallState* ball = other.object().getComponent<BallState>();
  if (!ball || ball->level() != sectionIndex) return nullptr;
  return ball;
}

void Brick::OnTriggerEnter(cf::Collider& other) {
  BallState* ball = ballOf(other);
  if (!ball) return;
  // Revealed by any ball of the level, also one that is destroyed next.
  if (isRandom) {
    isRandom = false;
    setLabel("X" + std::to_string(multiplier));
  }
  // The ball's colour lets it pass; otherwise it is destroyed.
  bool ballColour = colours ? colours->showsFirstColour() : true;
  if (isDefault == ballColour) {
    passBall();
  } else {
    destroyBall(*ball);
  }
}

void Brick::passBall() {
  // Outside the last section the ball multiplies when it leaves.
  if (!isLast) return;
  // The first passing ball decides the mode, once per stage.
  if (!isOverCnt) {
    if (ballCount() < kOverCountFrom) {
      isLast = false;
      return;
    }
    isOverCnt = true;
    cf::trace(world(), "over_count", {{"level", sectionIndex}, {"balls", ballCount()}});
    startRoutine(overBallStartCheck(), "overBallStartCheck");
  }
  delayBallCnt += 1;
  addBalls(multiplier - 1);
}

void Brick::destroyBall(BallState& ball) {
  // A second ball during a flash starts it again from white.
  if (flashTween) {
    flashTween.kill();
    if (valueLabel) valueLabel->color = cf::Color::white();
  }
  if (valueLabel) {
    cf::TextLabel* label = valueLabel;
    flashTween = cf::tweenColor(world(), &object(),
                                {[label] { return label->color; },
                                 [label](const cf::Color& c) { label->color = c; }},
                                cf::Color::red(), kFlashSeconds)
                     .setEase(cf::Ease::Linear)
                     .setLoops(2, cf::LoopType::Yoyo)
                     .onComplete([this] { flashTween = {}; });
  }
  if (pool) pool->returnBall(&ball);
  ball.object().setActive(false);
  if (StageFacts* facts = stageFactsOf(world())) facts->ballDestroyed();
}

void Brick::OnTriggerExit(cf::Collider& other) {
  // A ball taken out of play inside the brick (destroyed by it, or taken back by a catcher)
  // still owes the brick its exit; it is no ball leaving and rests in the pool already.
  if (!other.inSimulation()) return;
  BallState* ball = ballOf(other);
  if (!ball) return;
  // Restart the pulse from the base size.
  if (valueLabel && valueLabel->fontSize != kBaseFontSize) {
    stopRoutine("fontSizeDelay");
    valueLabel->fontSize = kBaseFontSize;
  }
  startRoutine(fontSizeDelay(), "fontSizeDelay");
  // Raised first, so no other brick of this level takes it.
  ball->setLevel(sectionIndex + 1);
  int soundCap = kSoundCap;
  if (isOverCnt) {
    if (fakeCnt >= kImmediateCap) return;
    fakeCnt += 1;
    soundCap = kOverSoundCap;
  }
  cf::Vec3 at = ball->object().position();
  cf::RigidBody* body = ball->body ? ball->body : ball->object().getComponent<cf::RigidBody>();
  cf::Vec3 velocity = body ? body->velocity() * 0.5f : cf::Vec3{};
  for (int i = 0; i + 1 < multiplier && i < static_cast<int>(spawnPos.size()); ++i)
    spawnBall(at + spawnPos[static_cast<std::size_t>(i)], velocity);
  if (soundCnt < soundCap) {
    soundCnt += 1;
    if (StageFacts* facts = stageFactsOf(world())) facts->ballMultiplied();
  }
  // The full gain, also when the pool ran short.
  addBalls(multiplier - 1);
}

bool Brick::spawnBall(cf::Vec3 at, cf::Vec3 velocity) {
  BallState* ball = pool ? pool->takeBall() : nullptr;
  if (!ball) return false;
  ball->setLevel(sectionIndex + 1);
  ball->object().setPosition(at);
  ball->object().setActive(true);
  // The ball finds its own body at its first activation; a fresh copy has not yet.
  cf::RigidBody* body = ball->body ? ball->body : ball->object().getComponent<cf::RigidBody>();
  if (body) body->setVelocity(velocity);
  return true;
}

// ---------------------------------------------------------------- timed routines

cf::Routine Brick::overBallStartCheck() {
  // The release stands on the centre line, whatever the brick's own x.
  std::uint32_t mask = 1u << kBallLayer;
  cf::Vec3 spawnBase{0, object().position().y, kReleaseZ};
  cf::Vec3 halfExtents = kCrowdHalfExtents;
  // Wait until the region above the brick has room.
  std::vector<cf::Collider*> found;
  for (;;) {
    found.clear();
    if (auto* physics = world().system<cf::PhysicsWorld>())
      physics->overlapBox(spawnBase + cf::Vec3{0, kCrowdAbove, 0}, halfExtents, mask, found);
    if (static_cast<int>(found.size()) <= kCrowdLimit) break;
    co_await overWait;
  }
  if (multiplier >= 5) spawnBase.y += kHighValueLift;
  // Once: later entries add one unit each.
  delayBallCnt *= multiplier - 1;
  while (delayBallCnt >= 1) {
    for (int i = 0; i < kReleaseSlots && delayBallCnt >= 1; ++i) {
      BallState* ball = pool ? pool->takeBall() : nullptr;
      if (ball) {
        ball->setLevel(sectionIndex + 1);
        ball->object().setPosition(spawnBase + spawnPos[static_cast<std::size_t>(i)] * 2.0f);
        ball->object().setActive(true);
        cf::RigidBody* body =
            ball->body ? ball->body : ball->object().getComponent<cf::RigidBody>();
        if (body) body->setVelocity(kReleaseVelocity);
      }
      delayBallCnt -= 1;
    }
    co_await releaseWait;
  }
}

cf::Routine Brick::fontSizeDelay() {
  for (int i = 0; i < kPulseSteps; ++i) {
    if (valueLabel) valueLabel->fontSize += kPulseStep;
    co_await wait;
  }
  for (int i = 0; i < kPulseSteps; ++i) {
    if (valueLabel) valueLabel->fontSize -= kPulseStep;
    co_await wait;
  }
}

void Brick::resetBrick() {
  fakeCnt = 0;
  delayBallCnt = 0;
  soundCnt = 0;
  isLast = false;
  isOverCnt = false;
}

}  // namespace cupfall
