/*
 * Implements the widgets' shared rules: group alpha and interactability gathered by walking up the
 * parents, the cut of a partly filled image, and the click and disabling of a button.
 */
#include "platform/ui/widgets.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"

namespace cf {

void UiAlphaGroup::setAlpha(float alpha) {
  alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

float inheritedAlpha(const SceneObject& object) {
  float alpha = 1;
  for (const SceneObject* o = &object; o; o = o->parent()) {
    const UiAlphaGroup* g = o->getComponent<UiAlphaGroup>();
    // A disabled group is skipped without ending the walk. Two enabled groups at 0.5 give 0.25.
    if (g && g->enabled()) alpha *= g->alpha();
  }
  return alpha;
}

bool inheritedInteractable(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parent()) {
    const UiAlphaGroup* g = o->getComponent<UiAlphaGroup>();
    if (g && g->enabled() && !g->interactable) return false;
  }
  return true;
}

void UiImage::setFillAmount(float amount) {
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void UiImage::visiblePart(const Rect& full, Rect& part, Vec2& uvMin, Vec2& uvMax) const {
  part = full;
  uvMin = {0, 0};
  uvMax = {1, 1};
  if (!filled || fillMethod == FillMethod::Radial360) return;
  const float f = fillAmount_;
  if (fillMethod == FillMethod::Horizontal) {
    part.size.x = full.size.x * f;
    if (fillOrigin == 1) {
      // Rectangle and uv lose the same side, so the picture is cropped, not squeezed: 200 wide
      // from x 0 at fill 0.25 leaves x 150 to 200 and u 0.75 to 1.
      part.min.x = full.min.x + full.size.x - part.size.x;
      uvMin.x = 1 - f;
    } else {
      uvMax.x = f;
    }
  } else {
    part.size.y = full.size.y * f;
    if (fillOrigin == 1) {
      part.min.y = full.min.y + full.size.y - part.size.y;
      uvMin.y = 1 - f;
    } else {
      uvMax.y = f;
    }
  }
}

void UiButton::click() {
  onClick.raise();
}

void UiButton::OnDisable() {
  pressed_ = false;
  // The UI system must not keep a press on a button that can go away.
  if (UiSystem* ui = world().system<UiSystem>(); ui && ui->pressed_ == this) ui->pressed_ = nullptr;
}

}  // namespace cf
