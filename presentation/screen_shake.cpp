/*
 * A shake is a countdown. A broken count wall sets it to its full length, then each frame takes
 * off the frame's time and writes the lens shift for the time already played, and the frame that
 * ends it writes 0.
 */
#include "presentation/screen_shake.h"

#include <cmath>

#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "presentation/camera_rig.h"

namespace cupfall {

namespace {
cf::Camera* cameraOf(const cf::SceneObject& director) {
  auto* rig = director.getComponent<CameraRig>();
  return rig && rig->brain ? rig->brain->object().getComponent<cf::Camera>() : nullptr;
}
}  // namespace

void ScreenShake::OnCreate() {
  StageRun& run = stageRunOf(world());
  wallBroke_ = run.wallBroke.subscribe([this] { shake(); });
  // A retry starts on a still picture.
  restarted_ = run.restarted.subscribe([this] {
    // No shake is running, so the last one already left the lens at 0.
    if (left_ <= 0) return;
    left_ = 0;
    if (cf::Camera* camera = cameraOf(object())) camera->lensShift.x = 0;
  });
}

void ScreenShake::shake() {
  left_ = seconds;
}

float ScreenShake::offsetAt(float t) const {
  if (t < 0 || t >= seconds) return 0;
  const float fade = 1 - t / seconds;
  // The fade is squared: halfway through, at 0.2 of 0.4 seconds, a swing reaches only a quarter of
  // the amplitude.
  return amplitude * fade * fade * cf::portable::sin(t * swingsPerSecond * 2 * 3.14159265f);
}

void ScreenShake::OnUpdate() {
  if (left_ <= 0) return;
  left_ -= world().time().deltaTime;
  cf::Camera* camera = cameraOf(object());
  if (!camera) return;
  camera->lensShift.x = left_ > 0 ? offsetAt(seconds - left_) : 0;
}

}  // namespace cupfall
