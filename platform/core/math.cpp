/*
 * Implements rotations as quaternions and affine transforms as column-major matrices. Products of
 * either kind apply the right operand first, and the Euler conversions and matrix building rely on
 * that order. Quaternion inversion and vector rotation expect unit length, which multiplication
 * does not restore after rounding.
 */
#include "platform/core/math.h"

#include "platform/core/portable_math.h"

#include <algorithm>

namespace cf {

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.normalized();
  float half = degrees * kDegToRad * 0.5f;
  float s = portable::sin(half);
  return {n.x * s, n.y * s, n.z * s, portable::cos(half)};
}

Quat Quat::euler(Vec3 d) {
  // Read right to left: z, then x, then y. eulerAngles takes the angles apart for this same order,
  // so the two must change together.
  return angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
}

static float wrap360(float degrees) {
  float w = std::fmod(degrees, 360.0f);
  if (w < 0) w += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to stay in the
  // half-open range.
  if (w >= 360.0f) w -= 360.0f;
  return w;
}

Vec3 Quat::eulerAngles() const {
  // Entries of the rotation matrix of q = qy * qx * qz, in double to keep angles near the
  // poles exact enough to round-trip.
  const double X = x, Y = y, Z = z, W = w;
  double m12 = 2 * (Y * Z - W * X);
  // Rounding can push the sine slightly past 1, where asin has no result.
  double sx = std::clamp(-m12, -1.0, 1.0);
  double ax = portable::asin(sx), ay, az;
  // Both atan2 calls below have arguments scaled by the cosine of the x angle, which vanishes at
  // the poles and leaves only rounding noise. The limit lies about 0.08 degrees from a pole.
  if (std::fabs(sx) < 0.999999) {
    ay = portable::atan2(2 * (X * Z + W * Y), 1 - 2 * (X * X + Y * Y));
    az = portable::atan2(2 * (X * Y + W * Z), 1 - 2 * (X * X + Z * Z));
  } else {
    // Gimbal lock: put the whole turn about the vertical into y.
    ay = portable::atan2(-2 * (X * Z - W * Y), 1 - 2 * (Y * Y + Z * Z));
    // At a pole y and z turn about the same line, so only their combination is known: (90, 30, 10)
    // comes back as about (90, 20, 0).
    az = 0;
  }
  constexpr double toDeg = 180.0 / 3.14159265358979323846;
  return {wrap360(static_cast<float>(ax * toDeg)), wrap360(static_cast<float>(ay * toDeg)),
          wrap360(static_cast<float>(az * toDeg))};
}

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Equals q * v * inverse(q) for a unit quaternion, with two cross products in place of two full
// quaternion products.
Vec3 Quat::operator*(Vec3 v) const {
  Vec3 u{x, y, z};
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l <= 0) return {};
  return {x / l, y / l, z / l, w / l};
}

float dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float angleBetween(Quat a, Quat b) {
  // atan2 of the relative rotation stays exact for tiny angles, where acos of a dot does not.
  Quat r = a.inverse() * b;
  float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // q and -q are the same rotation; dropping the sign of w picks the shorter turn. The factor 2 is
  // there because a quaternion holds half the angle.
  return 2.0f * portable::atan2(s, std::fabs(r.w)) * kRadToDeg;
}

Quat slerp(Quat a, Quat b, float t) {
  float d = dot(a, b);
  // Negating b keeps its rotation but moves it to the near side of a, so the blend does not go the
  // long way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations the sine below approaches zero, so a straight blend, brought back
  // to unit length, replaces the division.
  if (d > 0.9995f) {
    Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
           a.w + (b.w - a.w) * t};
    return q.normalized();
  }
  float theta = portable::acos(d);
  float s = portable::sin(theta);
  float wa = portable::sin((1 - t) * theta) / s;
  float wb = portable::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
  // Each column is where a scaled unit axis lands, so points are scaled, then rotated, then moved.
  Vec3 cx = r * Vec3{1, 0, 0} * s.x;
  Vec3 cy = r * Vec3{0, 1, 0} * s.y;
  Vec3 cz = r * Vec3{0, 0, 1} * s.z;
  Mat4 o;
  float v[16] = {cx.x, cx.y, cx.z, 0, cy.x, cy.y, cy.z, 0, cz.x, cz.y, cz.z, 0, t.x, t.y, t.z, 1};
  std::copy(v, v + 16, o.m);
  return o;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = sum;
    }
  }
  return r;
}

// Takes the bottom row as 0 0 0 1 and does no perspective divide.
Vec3 Mat4::transformPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation, as suits directions and offsets; scale still changes the length.
Vec3 Mat4::transformVector(Vec3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::inverseAffine() const {
  // Invert the 3x3 part by cofactors, then the translation.
  const float a = m[0], b = m[4], c = m[8];
  const float d = m[1], e = m[5], f = m[9];
  const float g = m[2], h = m[6], i = m[10];
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  Mat4 r;
  // A matrix that flattens space has no inverse, and the result is then the identity. Uniform
  // scale enters cubed: 0.00005 gives 1.25e-13 and lands here.
  if (std::fabs(det) < 1e-12f) return r;
  float inv = 1.0f / det;
  float n[9] = {A * inv, -(b * i - c * h) * inv, (b * f - c * e) * inv,
                B * inv, (a * i - c * g) * inv,  -(a * f - c * d) * inv,
                C * inv, -(a * h - b * g) * inv, (a * e - b * d) * inv};
  // n is row-major: n[row*3+col]
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      r.m[col * 4 + row] = n[row * 3 + col];
  Vec3 t{m[12], m[13], m[14]};
  // Undoing p' = M * p + t gives inverse(M) * p' - inverse(M) * t, so the 3x3 part of r must be
  // filled before this call.
  Vec3 it = r.transformVector(t);
  r.m[12] = -it.x;
  r.m[13] = -it.y;
  r.m[14] = -it.z;
  return r;
}

}  // namespace cf
