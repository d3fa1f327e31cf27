#include "presentation/lead_ball_follow.h"

#include "balls/ball_pool.h"
#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "presentation/camera_rig.h"

namespace cupfall {

namespace {
/// The lowest falling ball under the launch cup: active, not held still by the cup, not in
/// the goal; nullptr if none. Of balls at the same height, the one first among the cup's
/// children. Reads the pool's list of active balls, so that no component is looked up per
/// ball and pooled balls cost nothing: this runs every frame over thousands of balls.
cf::SceneObject* lowestBall(const BallPool& pool, cf::SceneObject& parent) {
  const cf::Mat4 toWorld = parent.localToWorld();
  cf::SceneObject* lowest = nullptr;
  float lowestY = 0;
  for (const BallState* ball : pool.activeBalls()) {
    cf::SceneObject& o = ball->object();
    if (!o.activeSelf() || o.parent() != &parent || ball->inGoal()) continue;
    const float y = toWorld.transformPoint(o.localPosition()).y;
    if (lowest && !(y < lowestY || (y == lowestY && o.siblingIndex() < lowest->siblingIndex())))
      continue;
    if (ball->body && ball->body->isKinematic()) continue;
    lowest = &o;
    lowestY = y;
  }
  return lowest;
}
}  // namespace

void LeadBallFollow::OnCreate() {
  StageRun& run = stageRunOf(world());
  relayFilled_ = run.relayFilled.subscribe([this](cf::SceneObject* cup) { filledCup_ = cup; });
  relaySpraying_ = run.relaySpraying.subscribe([this] { sprayedCup_ = filledCup_; });
  restarted_ = run.restarted.subscribe([this] {
    filledCup_ = nullptr;
    sprayedCup_ = nullptr;
  });
}

void LeadBallFollow::OnUpdate() {
  auto* director = object().getComponent<CameraRig>();
  cf::SceneObject* balls = pool ? pool->ballParent : nullptr;
  if (!director || !balls) return;
  cf::VirtualCamera* live = nullptr;
  for (int i = 0; i < 2; ++i) {
    cf::VirtualCamera* cam = director->cams[static_cast<std::size_t>(i)];
    if (cam && cam->isActive()) live = cam;
  }
  if (!live || !live->follow) return;
  // A relay cup that sprays its balls and still has the view gives it back to them.
  if (live->follow == sprayedCup_) {
    cf::SceneObject* lowest = lowestBall(*pool, *balls);
    if (lowest && lowest->position().y < sprayedCup_->position().y - giveBackDrop) {
      sprayedCup_ = nullptr;
      director->setFollowBody(lowest);
    }
    return;
  }
  // Only a camera that follows a ball: a relay cup, or a parked camera, keeps its target.
  if (!live->follow->getComponent<BallState>()) return;
  cf::SceneObject* lowest = lowestBall(*pool, *balls);
  if (lowest && lowest->position().y < live->follow->position().y - overtake) live->follow = lowest;
}

}  // namespace cupfall
