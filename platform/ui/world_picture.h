#pragma once
// WorldPicture: a flat picture standing in the 3D world (a guide arrow, a decal), drawn by the
// scene renderer at its object's transform, not by the UI.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cf {

class WorldPicture : public ComponentOf<WorldPicture> {
 public:
  /// The picture's resource name; empty draws a plain quad.
  std::string picture;
  /// Multiplies the picture; alpha 0 hides it.
  Color color = Color::white();
  /// Width and height in world units at object scale 1, in the object's x-y plane, centred on
  /// the object's position (facing −z, towards the default camera).
  Vec2 size{1, 1};
  /// Pictures draw after the opaque scene, in ascending order; ties by distance, far first.
  int sortOrder = 0;
};

}  // namespace cf
