#include "presentation/touch_effect.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"

namespace cupfall {

namespace {
constexpr float kSpread = 1.1f;

// The screen now, in pixels: after a resize it is no longer the screen at start.
cf::Vec2 screenSizeOf(const cf::World& world) {
  if (const cf::Input* input = cf::findInput(world)) return input->screenSize();
  if (const auto* ui = world.system<cf::UiSystem>()) return ui->screenSize();
  return {0, 0};
}
}  // namespace

TouchEffect::TouchEffect(const TouchEffect& other)
    : ComponentOf(other), pressArea(other.pressArea), effect(other.effect), ripple(other.ripple) {}

void TouchEffect::OnEnable() {
  if (pressArea) presses_ = pressArea->pressed.subscribe([this](cf::Vec2 at) { onTouch(at); });
}

void TouchEffect::OnDisable() {
  presses_.reset();
}

void TouchEffect::onTouch(cf::Vec2 pixels) {
  if (!effect) return;
  cf::Vec2 centre = screenSizeOf(world()) * 0.5f;
  effect->setAnchoredPosition((pixels - centre) * kSpread);
  if (!ripple) return;
  // Shown again from the start when a press comes before the last ring has played.
  ripple->setActive(false);
  ripple->setActive(true);
}

void TouchRipple::OnEnable() {
  cf::SceneObject& ring = object();
  ring.setLocalScale({startScale, startScale, 1});
  cf::scaleTo(ring, {endScale, endScale, 1}, duration).setEase(cf::Ease::OutQuart);
  if (auto* image = ring.getComponent<cf::UiImage>()) {
    image->color.a = 1;
    cf::fadeTo(*image, 0, duration).setEase(cf::Ease::Linear).onComplete([&ring] {
      ring.setActive(false);
    });
  }
}

void TouchRipple::OnDisable() {
  world().tweens().killTarget(object());
}

}  // namespace cupfall
