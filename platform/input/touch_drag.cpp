#include "platform/input/touch_drag.h"

#include <cmath>

#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace cf {

// ---------------------------------------------------------------- FingerGesture

void FingerGesture::OnCreate() {
  if (!receiver) receiver = object().getComponent<SidewaysDrag>();
}

void FingerGesture::OnEnable() {
  // A press that is already held counts if it would have passed the filter when it began;
  // this frame's events (if the frame has begun) are already in that state.
  tracking_ = false;
  present_ = false;
  if (const Input* in = findInput(world())) {
    tracking_ = in->pointerHeld() && !(ignoreStartedOverUi && in->pressStartedOverUi());
    last_ = in->pointerPosition();
  }
  adoptedFrame_ = world().time().frameCount;
}

float FingerGesture::worldUnitsPerPixel(float screenHeight) const {
  if (screenHeight <= 0) return 0;
  float halfHeight = depth * portable::tan(verticalFovDegrees * 0.5f * kDegToRad);
  return 2 * halfHeight / screenHeight * scale;
}

void FingerGesture::OnUpdate() {
  screenDelta_ = {};
  worldDelta_ = {};
  const Input* in = findInput(world());
  if (!in) {
    present_ = tracking_ = false;
    return;
  }
  // Enabled during this frame: the state taken then already includes this frame's events.
  bool pressed = false;
  if (adoptedFrame_ != world().time().frameCount) {
    for (const PointerEvent& e : in->events()) {
      switch (e.kind) {
        case PointerEvent::Kind::Down:
          if (ignoreStartedOverUi && e.overUi) break;
          tracking_ = true;
          pressed = true;
          last_ = e.position;
          break;
        case PointerEvent::Kind::Move:
        case PointerEvent::Kind::Up:
          if (!tracking_) break;
          screenDelta_ = screenDelta_ + (e.position - last_);
          last_ = e.position;
          if (e.kind == PointerEvent::Kind::Up) tracking_ = false;
          break;
      }
    }
  }
  // A press and release within one frame is still a finger that was there.
  present_ = tracking_ || pressed;

  if (screenDelta_ == Vec2{}) return;
  float perPixel = worldUnitsPerPixel(in->screenHeight());
  Quat view = camera ? camera->rotation() : Quat{};
  Vec3 right = view * Vec3{1, 0, 0};
  Vec3 up = view * Vec3{0, 1, 0};
  worldDelta_ = (right * screenDelta_.x + up * screenDelta_.y) * perPixel;
  if (receiver) receiver->addMovement(worldDelta_);
}

// ---------------------------------------------------------------- SidewaysDrag

void SidewaysDrag::addMovement(Vec3 worldDelta) {
  if (!live()) return;
  Vec3 along = axis.normalized();
  pending_ += along * (dot(worldDelta, along) * multiplier);
}

void SidewaysDrag::OnDisable() {
  pending_ = {};
}

void SidewaysDrag::OnUpdate() {
  float dt = world().time().deltaTime;
  float share = damping < 0 ? 1.0f : 1.0f - portable::exp(-damping * dt);
  Vec3 move = pending_ * share;
  float length = move.length();
  if (length > maxStep && length > 0) move = move * (maxStep / length);

  Vec3 from = object().position();
  Vec3 to = from + move;
  // At the side limit the movement is lost, not saved up for later.
  if (!(to.x > -limit && to.x < limit)) {
    pending_ = {};
    return;
  }
  if (move == Vec3{}) return;
  object().setPosition(to);
  pending_ -= move;
}

}  // namespace cf
