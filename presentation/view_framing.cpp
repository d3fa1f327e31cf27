#include "presentation/view_framing.h"

#include <algorithm>
#include <cmath>

#include "balls/ball_pool.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "presentation/camera_rig.h"

namespace cupfall {

namespace {
constexpr float kTall = 9.0f / 16.0f;
constexpr float kWide = 16.0f / 9.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265f;

cf::Vec2 screenSizeOf(const cf::World& world) {
  if (const cf::Input* input = cf::findInput(world)) return input->screenSize();
  if (const auto* ui = world.system<cf::UiSystem>()) return ui->screenSize();
  return {0, 0};
}
}  // namespace

Framing ViewFraming::framingFor(float aspect, float lensShiftY, bool cup) const {
  // 0 on a tall screen, 1 on a wide one, by the screen's shape in between.
  const float wide = std::clamp((cf::portable::log(aspect) - cf::portable::log(kTall)) /
                                    (cf::portable::log(kWide) - cf::portable::log(kTall)),
                                0.0f, 1.0f);
  const float span = portraitSpan + (landscapeSpan - portraitSpan) * wide;
  const float height = cup ? cupHeight : targetHeight + (landscapeHeight - targetHeight) * wide;
  const float halfSpan = span * 0.5f;
  // Where the target stands in the picture (-1 bottom, 1 top), before the lens shift moves it.
  const float unshifted = (height * 2 - 1) - lensShiftY;
  Framing f;
  f.verticalFov = 2 * cf::portable::atan(halfSpan / ballPlaneDistance) * kRadToDeg;
  f.offset = {0, -unshifted * halfSpan, -ballPlaneDistance};
  return f;
}

void ViewFraming::OnUpdate() {
  auto* director = object().getComponent<CameraRig>();
  if (!director) return;
  const cf::Vec2 screen = screenSizeOf(world());
  if (screen.x <= 0 || screen.y <= 0) return;
  const cf::Camera* camera =
      director->brain ? director->brain->object().getComponent<cf::Camera>() : nullptr;
  const float aspect = screen.x / screen.y;
  const float shift = camera ? camera->lensShift.y : 0.0f;
  for (std::size_t i = 0; i < 2; ++i) {
    cf::VirtualCamera* cam = director->cams[i];
    if (!cam) continue;
    // Whatever is not a ball (the launch cup follows its first ball) is a relay cup.
    const bool cup = cam->follow && !cam->follow->getComponent<BallState>();
    const Framing f = framingFor(aspect, shift, cup);
    cam->verticalFov = f.verticalFov;
    cam->followOffset = f.offset;
  }
}

}  // namespace cupfall
