/*
 * Draws a theme at random and paints it on the camera background, the fog and the cube material.
 */
#include "presentation/theme_picker.h"

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_scene.h"

namespace cupfall {

int ThemePicker::drawFor(int stageNumber) {
  if (stageNumber < kFirstThemedStage) return -1;
  int index = world().random().range(0, 3);
  apply(index);
  return index;
}

void ThemePicker::apply(int index) {
  // An index outside the three themes changes nothing, and theme() keeps its last value.
  if (index < 0 || index > 2) return;
  auto i = static_cast<std::size_t>(index);
  theme_ = index;
  if (camera) {
    camera->backgroundColor = backgroundColors[i];
    camera->backgroundBottomColor = backgroundBottomColors[i];
  }
  cf::renderSettings(world()).fog.color = backgroundColors[i];
  if (cubeMaterial) {
    cubeMaterial->setColor(cf::kColorProperty, cubeColors[i]);
    cubeMaterial->setColor(cf::kEmissionColorProperty, cubeGlowColors[i]);
  }
}

void ThemePicker::OnDisable() {
  // The material is shared, so a theme's cube colours would otherwise stay on it after the picker
  // stops.
  if (!cubeMaterial) return;
  cubeMaterial->setColor(cf::kColorProperty, cubeColors[0]);
  cubeMaterial->setColor(cf::kEmissionColorProperty, cubeGlowColors[0]);
}

}  // namespace cupfall
