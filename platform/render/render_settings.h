#pragma once
// Scene-wide rendering settings: fog, ambient light and the one directional light.

#include "platform/core/math.h"

namespace cf {

/// Linear fog by distance from the camera: none before `start`, full `color` from `end` on.
struct FogSettings {
  bool enabled = false;
  Color color{0.75f, 0.80f, 0.88f, 1};
  float start = 10;  // world units from the camera
  float end = 120;   // world units from the camera
};

struct RenderSettings {
  FogSettings fog;
  Color ambientColor{0.55f, 0.55f, 0.60f, 1};
  Color lightColor{0.65f, 0.63f, 0.60f, 1};
  /// The direction the light travels in world space (from the light towards the scene).
  Vec3 lightDirection{0.35f, -0.8f, 0.45f};
};

/// How far fog hides a point at `distance` from the camera: 0 = clear, 1 = fog colour only.
float fogAmount(const FogSettings& fog, float distance);

}  // namespace cf
