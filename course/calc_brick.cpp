#include "course/calc_brick.h"

#include <vector>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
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

int CalcBrick::ballCount() {
  return stageRunOf(world()).ballsInPlay();
}

void CalcBrick::addBalls(int count) {
  if (StageFacts* facts = stageFactsOf(world())) facts->ballsSpawned(count);
}

void CalcBrick::OnCreate() {
  myText = object().getComponent<cf::TextLabel>();
}

// ---------------------------------------------------------------- enabling and disabling

void CalcBrick::OnEnable() {
  if (colours) switched_ = colours->switched.subscribe([this] { ChangeMyColor(); });
  StageRun& run = stageRunOf(world());
  restarted_ = run.restarted.subscribe([this] { DefaultConeSetting(); });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Cleared) ResetBrickSet();
  });
  // Bricks of wide rows keep the values the layout pairs for them.
  cf::SceneObject* row = object().parent();
  if (row && row->childCount() >= kRowRotChildren) isRot = true;
  // Once sections draw their patterns, plain bricks draw their values too.
  if (run.stageNumber() >= run.firstDrawnStage() && !isRot) calcValue = 0;
  if (isRandom) {
    RandomBrickSetting();
  } else {
    CalcValueSetting();
  }
}

void CalcBrick::OnDisable() {
  stopAllRoutines();
  if (myText) myText->fontSize = kBaseFontSize;
  // A hidden brick hides a fresh value after every layout.
  if (calcValue >= 5) isRandom = true;
  const StageRun& run = stageRunOf(world());
  if (run.stageNumber() >= run.firstDrawnStage() && !isRot) calcValue = 0;
  switched_.reset();
  restarted_.reset();
  entered_.reset();
}

void CalcBrick::CalcValueSetting() {
  if (calcValue == 0 && !isRot) calcValue = world().random().range(2, 5);
  setLabel("X" + std::to_string(calcValue));
  DefaultConeSetting();
}

void CalcBrick::RandomBrickSetting() {
  if (isRandom) {
    calcValue = world().random().range(5, 9);
    setLabel("???");
  }
  DefaultConeSetting();
}

void CalcBrick::setLabel(const std::string& text) {
  if (myText) myText->text = text;
}

// ---------------------------------------------------------------- cones

void CalcBrick::DefaultConeSetting() {
  if (!coneSet) return;
  // A flip still running would otherwise finish after this and undo it.
  twTemp.kill();
  twTemp = {};
  if (isDefault) {
    coneSet->setActive(false);
    coneSet->setLocalScale({1, 0.1f, 1});
  } else {
    coneSet->setActive(true);
    coneSet->setLocalScale({1, 1, 1});
  }
}

void CalcBrick::ChangeMyColor() {
  if (!coneSet) return;
  twTemp.kill();
  if (coneSet->activeSelf()) {
    twTemp = cf::scaleAxisTo(*coneSet, 1, 0.1f, kConeTweenSeconds)
                 .setEase(cf::Ease::Linear)
                 .onComplete([this] {
                   coneSet->setActive(false);
                   twTemp = {};
                 });
  } else {
    coneSet->setActive(true);
    twTemp = cf::scaleAxisTo(*coneSet, 1, 1.0f, kConeTweenSeconds)
                 .setEase(cf::Ease::Linear)
                 .onComplete([this] { twTemp = {}; });
  }
}

// ---------------------------------------------------------------- balls entering and leaving

BallState* CalcBrick::ballOf(cf::Collider& other) const {
  BallState* ball = other.object().getComponent<BallState>();
  if (!ball || ball->GetCalcLevel() != calcLevel) return nullptr;
  return ball;
}

void CalcBrick::OnTriggerEnter(cf::Collider& other) {
  BallState* ball = ballOf(other);
  if (!ball) return;
  // Revealed by any ball of the level, also one that is destroyed next.
  if (isRandom) {
    isRandom = false;
    setLabel("X" + std::to_string(calcValue));
  }
  // The ball's colour lets it pass; otherwise it is destroyed.
  bool ballColour = colours ? colours->ShowsFirstColour() : true;
  if (isDefault == ballColour) {
    PassBall();
  } else {
    DestroyBall(*ball);
  }
}

void CalcBrick::PassBall() {
  // Outside the last section the ball multiplies when it leaves.
  if (!isLast) return;
  // The first passing ball decides the mode, once per stage.
  if (!isOverCnt) {
    if (ballCount() < kOverCountFrom) {
      isLast = false;
      return;
    }
    isOverCnt = true;
    cf::trace(world(), "over_count", {{"level", calcLevel}, {"balls", ballCount()}});
    startRoutine(OverBallStartCheck(), "OverBallStartCheck");
  }
  delayBallCnt += 1;
  addBalls(calcValue - 1);
}

void CalcBrick::DestroyBall(BallState& ball) {
  // A second ball during a flash starts it again from white.
  if (colorTwTemp) {
    colorTwTemp.kill();
    if (myText) myText->color = cf::Color::white();
  }
  if (myText) {
    cf::TextLabel* label = myText;
    colorTwTemp = cf::tweenColor(world(), &object(),
                                 {[label] { return label->color; },
                                  [label](const cf::Color& c) { label->color = c; }},
                                 cf::Color::red(), kFlashSeconds)
                      .setEase(cf::Ease::Linear)
                      .setLoops(2, cf::LoopType::Yoyo)
                      .onComplete([this] { colorTwTemp = {}; });
  }
  if (pool) pool->ReturnBall(&ball);
  ball.object().setActive(false);
  if (StageFacts* facts = stageFactsOf(world())) facts->ballDestroyed();
}

void CalcBrick::OnTriggerExit(cf::Collider& other) {
  // A ball taken out of play inside the brick (destroyed by it, or taken back by a catcher)
  // still owes the brick its exit; it is no ball leaving and rests in the pool already.
  if (!other.inSimulation()) return;
  BallState* ball = ballOf(other);
  if (!ball) return;
  // Restart the pulse from the base size.
  if (myText && myText->fontSize != kBaseFontSize) {
    stopRoutine("FontSizeDelay");
    myText->fontSize = kBaseFontSize;
  }
  startRoutine(FontSizeDelay(), "FontSizeDelay");
  // Raised first, so no other brick of this level takes it.
  ball->SetCalcLevel(calcLevel + 1);
  int soundCap = kSoundCap;
  if (isOverCnt) {
    if (fakeCnt >= kImmediateCap) return;
    fakeCnt += 1;
    soundCap = kOverSoundCap;
  }
  cf::Vec3 at = ball->object().position();
  cf::RigidBody* body = ball->myRb ? ball->myRb : ball->object().getComponent<cf::RigidBody>();
  cf::Vec3 velocity = body ? body->velocity() * 0.5f : cf::Vec3{};
  for (int i = 0; i + 1 < calcValue && i < static_cast<int>(spawnPos.size()); ++i)
    SpawnBall(at + spawnPos[static_cast<std::size_t>(i)], velocity);
  if (soundCnt < soundCap) {
    soundCnt += 1;
    if (StageFacts* facts = stageFactsOf(world())) facts->ballMultiplied();
  }
  // The full gain, also when the pool ran short.
  addBalls(calcValue - 1);
}

bool CalcBrick::SpawnBall(cf::Vec3 at, cf::Vec3 velocity) {
  BallState* ball = pool ? pool->GetBall() : nullptr;
  if (!ball) return false;
  ball->SetCalcLevel(calcLevel + 1);
  ball->object().setPosition(at);
  ball->object().setActive(true);
  // The ball finds its own body at its first activation; a fresh copy has not yet.
  cf::RigidBody* body = ball->myRb ? ball->myRb : ball->object().getComponent<cf::RigidBody>();
  if (body) body->setVelocity(velocity);
  return true;
}

// ---------------------------------------------------------------- timed routines

cf::Routine CalcBrick::OverBallStartCheck() {
  // The release stands on the centre line, whatever the brick's own x.
  std::uint32_t mask = 0;
  if (auto* physics = world().system<cf::PhysicsWorld>()) {
    int layer = physics->layerFromName("Ball");
    if (layer >= 0) mask = 1u << layer;
  }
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
  if (calcValue >= 5) spawnBase.y += kHighValueLift;
  // Once: later entries add one unit each.
  delayBallCnt *= calcValue - 1;
  while (delayBallCnt >= 1) {
    for (int i = 0; i < kReleaseSlots && delayBallCnt >= 1; ++i) {
      BallState* ball = pool ? pool->GetBall() : nullptr;
      if (ball) {
        ball->SetCalcLevel(calcLevel + 1);
        ball->object().setPosition(spawnBase + spawnPos[static_cast<std::size_t>(i)] * 2.0f);
        ball->object().setActive(true);
        cf::RigidBody* body =
            ball->myRb ? ball->myRb : ball->object().getComponent<cf::RigidBody>();
        if (body) body->setVelocity(kReleaseVelocity);
      }
      delayBallCnt -= 1;
    }
    co_await releaseWait;
  }
}

cf::Routine CalcBrick::FontSizeDelay() {
  for (int i = 0; i < kPulseSteps; ++i) {
    if (myText) myText->fontSize += kPulseStep;
    co_await wait;
  }
  for (int i = 0; i < kPulseSteps; ++i) {
    if (myText) myText->fontSize -= kPulseStep;
    co_await wait;
  }
}

void CalcBrick::ResetBrickSet() {
  fakeCnt = 0;
  delayBallCnt = 0;
  soundCnt = 0;
  isLast = false;
  isOverCnt = false;
}

}  // namespace cupfall
