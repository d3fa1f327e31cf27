#include "course/count_wall.h"

#include <algorithm>
#include <string>

#include "model/game_layers.h"
#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/animator.h"
#include "platform/render/text_label.h"

namespace cupfall {

namespace {
constexpr const char* kWeight = "Weight";
constexpr const char* kCrashEffect = "Crash Effect";

bool isBall(const cf::Collider& other) {
  return other.object().hasTag(kBallTag);
}
}  // namespace

void CountWall::OnCreate() {
  animator_ = object().getComponent<cf::Animator>();
  object().getComponentsInChildren<cf::TextLabel>(labels_, true);
  std::vector<CountWallPiece*> marked;
  object().getComponentsInChildren<CountWallPiece>(marked, true);
  for (CountWallPiece* mark : marked) {
    cf::SceneObject& o = mark->object();
    pieces_.push_back({&o, o.getComponent<cf::BoxCollider>(), o.getComponent<cf::RigidBody>(),
                       o.findChild(kCrashEffect), mark->wide});
  }
}

void CountWall::OnEnable() {
  listenForReset();
  // Late stages draw every wall's target, also a fixed one, for as long as the scene lasts.
  if (stageRunOf(world()).stageNumber() > kFixedUpToStage) isFixed = false;
  countWallSetting();
}

void CountWall::listenForReset() {
  reset_ = stageRunOf(world()).restarted.subscribe([this] { resetWall(); });
}

void CountWall::OnDisable() {
  stopAllRoutines();
  reset_.reset();
  stopShrinking();
}

void CountWall::countWallSetting() {
  stopShrinking();
  currentWeight = 0;
  isCrash = false;
  waitsForFirstBall = true;
  setWeight(0);
  if (!isFixed) targetWeight = drawTarget();
  weightStep = static_cast<float>(100 / targetWeight) * 0.01f;
  showBallsNeeded();
  for (Piece& piece : pieces_) {
    if (piece.body) piece.body->setKinematic(true);
    if (piece.collider) piece.collider->setEnabled(true);
    piece.object->setRotation({});
    piece.object->setLocalScale(pieceScales[piece.wide ? 1 : 0]);
    piece.object->setActive(true);
  }
  // A wall set up again shows no crash, whatever came before.
  showCrashEffects(false);
  if (animator_) {
    animator_->setEnabled(true);
    animator_->apply();  // the pieces stand in place before the next physics step
  }
}

int CountWall::drawTarget() {
  int b = world().random().range(2, 4);
  return object().position().y > kLowTargetAbove ? 5 * b : 10 * b;
}

void CountWall::OnTriggerEnter(cf::Collider& other) {
  if (!isBall(other)) return;
  if (waitsForFirstBall) {
    waitsForFirstBall = false;
    // Its first check runs at once, before this ball is counted.
    startRoutine(failCheckLoop(), "failCheckLoop");
  }
  ++currentWeight;
  showBallsNeeded();
  setWeight(weight() + weightStep);
  if (!isCrash && currentWeight == targetWeight) {
    isCrash = true;
    startRoutine(crashWall(), "crashWall");
  }
}

void CountWall::OnTriggerExit(cf::Collider& other) {
  if (!isBall(other) || isCrash) return;
  --currentWeight;
  showBallsNeeded();
  setWeight(weight() - weightStep);
}

void CountWall::showBallsNeeded() {
  const std::string needed = std::to_string(std::max(0, targetWeight - currentWeight));
  for (cf::TextLabel* label : labels_)
    label->text = needed;
}

cf::Routine CountWall::failCheckLoop() {
  for (;;) {
    if (isCrash) co_return;
    // Without a stage flow (a course tool pouring balls) no count of balls in play is kept.
    bool flowed = stageFactsOf(world()) != nullptr;
    if (flowed && currentWeight >= stageRunOf(world()).ballsInPlay()) {
      holdsEveryBall.raise();
      if (StageFacts* facts = stageFactsOf(world())) facts->ballsHeld();
      co_return;
    }
    co_await failCheckWait_;
  }
}

cf::Routine CountWall::crashWall() {
  // The pieces are left to physics.
  if (animator_) animator_->setEnabled(false);
  co_await crashDelay_;
  breaks.raise();
  if (StageFacts* facts = stageFactsOf(world())) facts->wallBroke();
  for (Piece& piece : pieces_)
    blowApart(piece);
}

void CountWall::blowApart(Piece& piece) {
  shrinking_.push_back(piece.object);
  if (piece.crashEffect) piece.crashEffect->setActive(true);
  if (piece.body) {
    piece.body->setKinematic(false);
    // Around the piece itself: a centre scaled from the world origin would land out of reach
    // of a wall low in the course, and push nothing.
    cf::Random& random = world().random();
    auto spread = [&] { return random.range(-kExplosionSpread, kExplosionSpread); };
    cf::Vec3 centre = piece.object->position() + cf::Vec3{spread(), spread(), spread()};
    piece.body->addExplosionForce(kExplosionStrength, centre, kExplosionRadius, kExplosionLift);
  }
  if (piece.collider) piece.collider->setEnabled(false);
  shrinkTweens_.push_back(cf::scaleTo(*piece.object, cf::Vec3{}, kShrinkSeconds)
                              .setEase(cf::Ease::Linear)
                              .onComplete([this] {
                                if (shrinking_.empty()) return;
                                cf::SceneObject* oldest = shrinking_.front();
                                shrinking_.pop_front();
                                oldest->setActive(false);
                              }));
}

void CountWall::resetWall() {
  stopAllRoutines();
  stopShrinking();
  currentWeight = 0;
  showBallsNeeded();
  setWeight(0);
  showCrashEffects(false);
}

// A wall set up again mid-crash must not have its pieces shrunk and switched off by the
// crash's tweens.
void CountWall::stopShrinking() {
  for (cf::Tween& t : shrinkTweens_)
    t.kill();
  shrinkTweens_.clear();
  shrinking_.clear();
}

float CountWall::weight() const {
  return animator_ ? animator_->getFloat(kWeight) : 0.0f;
}

void CountWall::setWeight(float value) {
  if (animator_) animator_->setFloat(kWeight, value);
}

void CountWall::showCrashEffects(bool shown) {
  for (Piece& piece : pieces_)
    if (piece.crashEffect) piece.crashEffect->setActive(shown);
}

}  // namespace cupfall
