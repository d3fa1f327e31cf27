#pragma once
// Small value types for positions, rotations and colours.
//
// World axes: x across the course (right), y up, z away from the default camera, which looks
// along +z. A positive rotation about z turns counter-clockwise as seen by that camera.
// Euler angles are in degrees and apply z first, then x, then y.

#include <cmath>
#include <cstdint>

namespace cf {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec3&) const = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  Vec3 normalized() const {
    float l = length();
    return l > 0 ? *this / l : Vec3{};
  }
};

constexpr float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scaled(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}
constexpr float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

/// Unit quaternion; identity by default.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat angleAxis(float degrees, Vec3 axis);
  /// From Euler angles in degrees (z, then x, then y).
  static Quat euler(Vec3 degrees);
  /// Euler angles in degrees, each in [0, 360).
  Vec3 eulerAngles() const;
  Quat operator*(Quat o) const;
  Vec3 operator*(Vec3 v) const;
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;
  bool operator==(const Quat&) const = default;
};

float dot(Quat a, Quat b);
/// Angle in degrees between two rotations (0 to 180).
float angleBetween(Quat a, Quat b);
/// Spherical interpolation along the shortest arc.
Quat slerp(Quat a, Quat b, float t);

/// Linear colour with components in 0..1 (alpha 1 = opaque).
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr bool operator==(const Color&) const = default;
  /// From 8-bit RGBA.
  static constexpr Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                               std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

/// Column-major 4x4 matrix for affine transforms.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  Mat4 operator*(const Mat4& o) const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 transformVector(Vec3 v) const;
  /// Inverse of an affine matrix.
  Mat4 inverseAffine() const;
};

}  // namespace cf
