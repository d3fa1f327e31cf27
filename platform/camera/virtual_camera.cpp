#include "platform/camera/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"

namespace cf {

namespace {

CameraSystem* systemOf(const World& world) {
  CameraSystem* s = world.system<CameraSystem>();
  if (!s) {
    // Static, so the warning appears once per run of the program, not once per world or camera.
    static bool warned = false;
    if (!warned) log::warning("camera: virtual cameras need a CameraSystem in the world");
    warned = true;
  }
  return s;
}

float approach(float from, float to, float damping, float dt) {
  if (damping <= 0) return to;
  return from + (to - from) * (1 - portable::exp(-dt / damping));
}

}  // namespace

CameraPose blendPoses(const CameraPose& from, const CameraPose& to, float t) {
  return {lerp(from.position, to.position, t), slerp(from.rotation, to.rotation, t),
          lerp(from.verticalFov, to.verticalFov, t)};
}

// ---------------------------------------------------------------- VirtualCamera

void VirtualCamera::OnEnable() {
  snap_ = true;
  if (CameraSystem* s = systemOf(world())) {
    // A new stamp each time the camera becomes live lets a re-enabled camera win ties against
    // equals that were already live.
    stamp_ = s->nextStamp_++;
    s->cameras_.push_back(this);
  }
}

void VirtualCamera::OnDisable() {
  // Asks the world directly rather than through systemOf: without a system there is nothing to
  // leave and no warning is due.
  CameraSystem* s = world().system<CameraSystem>();
  if (!s) return;
  std::erase(s->cameras_, this);
  // Clearing live_ keeps brains from holding a pointer to a camera that may be freed. Their pose_
  // stays, so the next pick can blend from the last view.
  for (CameraBrain* b : s->brains_) {
    if (b->live_ == this) b->live_ = nullptr;
  }
}

void VirtualCamera::updateFollow(float dt) {
  if (!follow) return;
  Vec3 now = object().position();
  Vec3 goal = follow->position() + followOffset;
  // With the goal set to the current coordinate, an axis at 0 stays put both when snapping and
  // when damped.
  if (followAxes.x == 0) goal.x = now.x;
  if (followAxes.y == 0) goal.y = now.y;
  if (followAxes.z == 0) goal.z = now.z;
  Vec3 next = goal;
  // Freshly live: start on the target, so a blend heads for where the camera will stay.
  if (!snap_) {
    next = {approach(now.x, goal.x, followDamping.x, dt),
            approach(now.y, goal.y, followDamping.y, dt),
            approach(now.z, goal.z, followDamping.z, dt)};
  }
  snap_ = false;
  if (!(next == now)) object().setPosition(next);
}

CameraPose VirtualCamera::pose() const {
  return {object().position(), object().rotation(), verticalFov};
}

// ---------------------------------------------------------------- CameraBrain

void CameraBrain::OnEnable() {
  if (CameraSystem* s = systemOf(world())) s->brains_.push_back(this);
  // Takes the object's own placement but keeps the last field of view, so pose() is usable before
  // the first update.
  pose_ = {object().position(), object().rotation(), pose_.verticalFov};
}

void CameraBrain::OnDisable() {
  if (CameraSystem* s = world().system<CameraSystem>()) std::erase(s->brains_, this);
  live_ = nullptr;
  // Makes the first camera after re-enabling cut instead of blending from an old view.
  shown_ = false;
  blending_ = false;
}

float CameraBrain::blendProgress() const {
  if (!blending_ || blendDuration_ <= 0) return 1;
  return std::clamp(blendElapsed_ / blendDuration_, 0.0f, 1.0f);
}

void CameraBrain::update(const std::vector<VirtualCamera*>& cameras, float dt) {
  VirtualCamera* pick = CameraSystem::pick(cameras);
  if (!pick) {
    // Nothing to show: the camera stays where it was left.
    live_ = nullptr;
    blending_ = false;
    return;
  }
  if (pick != live_) {
    // The first camera ever shown, and a zero blend time, cut.
    if (shown_ && defaultBlend > 0) {
      from_ = pose_;
      blending_ = true;
      blendElapsed_ = 0;
      blendDuration_ = defaultBlend;
    } else {
      blending_ = false;
      blendDuration_ = 0;
    }
    live_ = pick;
  } else if (blending_) {
    blendElapsed_ += dt;
  }

  CameraPose target = live_->pose();
  // The slack absorbs the rounding of summed float frame times (90 × 1/60 s < 1.5 s).
  if (blending_ && blendElapsed_ >= blendDuration_ - 1e-5f) blending_ = false;
  pose_ = blending_ ? blendPoses(from_, target, ease(blendEase, blendProgress())) : target;
  shown_ = true;

  SceneObject& o = object();
  if (!(o.position() == pose_.position)) o.setPosition(pose_.position);
  if (!(o.rotation() == pose_.rotation)) o.setRotation(pose_.rotation);
  // The picture is drawn with the lens the brain shows, not the one the scene gave the camera.
  if (auto* camera = o.getComponent<Camera>()) camera->fieldOfView = pose_.verticalFov;
}

// ---------------------------------------------------------------- CameraSystem

VirtualCamera* CameraSystem::pick(const std::vector<VirtualCamera*>& cameras) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* c : cameras) {
    if (!c->isActive()) continue;
    // Priorities 10, 20, 20 with stamps 3, 1, 2 pick the last: priority decides first, and the
    // larger stamp only breaks the tie.
    if (!best || c->priority > best->priority ||
        (c->priority == best->priority && c->activationStamp() > best->activationStamp())) {
      best = c;
    }
  }
  return best;
}

void CameraSystem::lateUpdate() {
  const float dt = world_.time().deltaTime;
  // Copies: a follow update may not add or remove cameras, but game code in a future hook could.
  std::vector<VirtualCamera*> cameras = cameras_;
  for (VirtualCamera* c : cameras)
    c->updateFollow(dt);
  std::vector<CameraBrain*> brains = brains_;
  for (CameraBrain* b : brains)
    b->update(cameras, dt);
}

}  // namespace cf
