#pragma once
// Colour themes: from stage number 3 on, every attempt (a new stage or a retry) draws one of
// three themes for the camera's background gradient, the fog and the cube material's base and
// glow colours; the first three stages keep the scene's own colours. The draw may repeat the
// theme shown. Nothing is saved: a relaunch draws anew.

#include <array>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/material.h"

namespace cf {
class Camera;
}

namespace cupfall {

class ThemePicker : public cf::ComponentOf<ThemePicker> {
 public:
  /// The first stage number (zero-based) that draws a theme.
  static constexpr int kFirstThemedStage = 3;

  /// Theme i's background at the top of the screen, also its fog colour.
  std::array<cf::Color, 3> backgroundColors{};
  /// Theme i's background at the bottom of the screen.
  std::array<cf::Color, 3> backgroundBottomColors{};
  /// Theme i's cube base colour; entry 0 is restored when the picker is disabled.
  std::array<cf::Color, 3> cubeColors{};
  /// Theme i's cube glow colour; entry 0 is restored when the picker is disabled.
  std::array<cf::Color, 3> cubeGlowColors{};
  /// The shared cube material.
  cf::MaterialRef cubeMaterial;
  /// The scene's main camera.
  cf::Camera* camera = nullptr;

  /// Puts the cube material back to theme 0 (the camera and fog keep their colours).
  void OnDisable() override;

  /// An attempt at zero-based stage number `stageNumber` is laid out: from kFirstThemedStage
  /// on, draws and applies a theme. The theme drawn, or -1 when none was.
  int drawFor(int stageNumber);
  /// Applies theme `index` (0 to 2) at once.
  void apply(int index);

  /// The theme applied last, or -1.
  int theme() const { return theme_; }

 private:
  int theme_ = -1;
};

}  // namespace cupfall
