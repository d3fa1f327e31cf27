#pragma once
// Plain values shared by the physics components, the physics world and the solver behind it.

#include <cstdint>

#include "platform/core/math.h"

namespace cf {

/// Physics layers are numbered 0 to 31; a layer mask has bit n set for layer n.
inline constexpr int kLayerCount = 32;

/// The mask with only `layer` set.
constexpr std::uint32_t layerBit(int layer) {
  return 1u << static_cast<unsigned>(layer);
}

/// World axes along which a body may not move, or about which it may not turn; combine with |.
enum class AxisLock : std::uint8_t {
  None = 0,
  PositionX = 1 << 0,
  PositionY = 1 << 1,
  PositionZ = 1 << 2,
  RotationX = 1 << 3,
  RotationY = 1 << 4,
  RotationZ = 1 << 5,
  Position = PositionX | PositionY | PositionZ,
  Rotation = RotationX | RotationY | RotationZ,
  All = Position | Rotation,
};

constexpr AxisLock operator|(AxisLock a, AxisLock b) {
  return static_cast<AxisLock>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr AxisLock operator&(AxisLock a, AxisLock b) {
  return static_cast<AxisLock>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
/// True when every axis of `part` is in `set`.
constexpr bool holds(AxisLock set, AxisLock part) {
  return (set & part) == part;
}

/// How a push reaches a body.
enum class ForceKind : std::uint8_t {
  Continuous,  // a force in newtons, acting through the next step
  Impulse,     // an impulse in newton-seconds, changing the velocity at once
};

/// Names of bodies and shapes inside the physics world and its solver.
using BodyKey = std::uint32_t;
using ShapeKey = std::uint32_t;
inline constexpr std::uint32_t kNoKey = 0xffffffffu;

enum class ShapeKind : std::uint8_t { Sphere, Box };

/// Whether overlap queries report trigger volumes.
enum class TriggerQuery : std::uint8_t { Include, Ignore };

/// A world (or body-relative) position and rotation.
struct Pose {
  Vec3 position;
  Quat rotation;
};

}  // namespace cf
