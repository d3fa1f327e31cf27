#pragma once
// Scene-wide rendering settings: fog, ambient light, the one directional (key) light and the rim.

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
  Color ambientColor{0.52f, 0.52f, 0.56f, 1};
  Color lightColor{0.58f, 0.56f, 0.53f, 1};
  /// Lifts the outline of lit surfaces off the background (scaled down by the renderer).
  Color rimColor{0.85f, 0.92f, 1.0f, 1};
  /// The direction the light travels in world space (from the light towards the scene).
  Vec3 lightDirection{0.35f, -0.8f, 0.45f};
};

/// How far fog hides a point at `distance` from the camera: 0 = clear, 1 = fog colour only.
float fogAmount(const FogSettings& fog, float distance);

}  // namespace cf
