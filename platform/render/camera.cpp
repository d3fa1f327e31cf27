/*
 * Turns a camera's pose and lens fields into matrices, and converts between world and screen
 * points. Matrices are column-major, with the translation in m[12] to m[14]. worldToScreenPoint
 * projects through the matrices from Camera::view, while screenToWorldPoint takes only the
 * position from them and works out the offset from the lens fields. Fog is computed apart from all
 * this, from a distance alone.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_settings.h"

namespace cf {

Mat4 perspectiveProjection(float fovYDegrees, float aspect, float n, float f) {
  float t = 1.0f / portable::tan(fovYDegrees * kDegToRad * 0.5f);
  Mat4 m;
  // Zeroes m[15] as well, so that w comes out as z alone.
  std::fill(std::begin(m.m), std::end(m.m), 0.0f);
  m.m[0] = t / aspect;
  m.m[5] = t;
  // Camera space looks along +z, so w = +z and depth grows with z.
  m.m[10] = (f + n) / (f - n);
  m.m[11] = 1;
  // With n = 1 and f = 3 this is -3 and m[10] is 2: z = 1 gives (2 - 3) / 1 = -1 and z = 3 gives
  // (6 - 3) / 3 = 1.
  m.m[14] = -2 * f * n / (f - n);
  return m;
}

Mat4 orthographicProjection(float halfHeight, float aspect, float n, float f) {
  Mat4 m;
  m.m[0] = 1.0f / (halfHeight * aspect);
  m.m[5] = 1.0f / halfHeight;
  m.m[10] = 2 / (f - n);
  m.m[14] = -(f + n) / (f - n);
  return m;
}

Vec3 projectPoint(const Mat4& m, Vec3 p) {
  float x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
  float y = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
  float z = m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14];
  float w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
  // In perspective, a point level with the camera has w = 0, which must not divide. Larger
  // negative w passes through, so points behind the camera come out mirrored.
  if (std::fabs(w) < 1e-12f) w = 1e-12f;
  return {x / w, y / w, z / w};
}

Color Camera::backgroundBottom() const {
  if (backgroundBottomColor.a > 0) return backgroundBottomColor;
  const Color& c = backgroundColor;
  return {c.r * 0.45f, c.g * 0.5f, c.b * 0.62f, 1};
}

CameraView Camera::view(float aspect) const {
  CameraView v;
  const SceneObject& o = object();
  Vec3 p = o.position();
  Quat r = o.rotation();
  // The object's scale does not zoom the camera.
  v.view = Mat4::trs(p, r, {1, 1, 1}).inverseAffine();
  v.projection = orthographic ? orthographicProjection(orthographicSize, aspect, nearClip, farClip)
                              : perspectiveProjection(fieldOfView, aspect, nearClip, farClip);
  // Shifting the lens moves the picture on screen without turning the camera: clip x and y
  // gain the shift times w (the view depth in perspective, 1 orthographic), so every depth
  // moves alike.
  const int wColumn = orthographic ? 12 : 8;
  v.projection.m[wColumn] += lensShift.x;
  v.projection.m[wColumn + 1] += lensShift.y;
  v.viewProjection = v.projection * v.view;
  v.position = p;
  v.forward = r * Vec3{0, 0, 1};
  return v;
}

Vec3 Camera::worldToScreenPoint(Vec3 world, Vec2 screen) const {
  CameraView v = view(screen.x / screen.y);
  Vec3 ndc = projectPoint(v.viewProjection, world);
  // Taken from the view matrix because ndc.z is not linear in distance under perspective; negative
  // behind the camera.
  float depth = v.view.transformPoint(world).z;
  return {(ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y, depth};
}

Vec3 Camera::screenToWorldPoint(Vec3 s, Vec2 screen) const {
  float aspect = screen.x / screen.y;
  CameraView v = view(aspect);
  float nx = s.x / screen.x * 2 - 1;
  float ny = s.y / screen.y * 2 - 1;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect, ny * orthographicSize, s.z};
  } else {
    float t = portable::tan(fieldOfView * kDegToRad * 0.5f);
    // The half height grows with depth: at 90 degrees t is 1, so ny = 1 at depth 10 gives a local
    // y of 10.
    local = {nx * t * aspect * s.z, ny * t * s.z, s.z};
  }
  return Mat4::trs(v.position, object().rotation(), {1, 1, 1}).transformPoint(local);
}

float fogAmount(const FogSettings& fog, float distance) {
  if (!fog.enabled) return 0;
  // An empty range would divide by zero, so fog becomes a hard step at `end`.
  if (fog.end <= fog.start) return distance >= fog.end ? 1.0f : 0.0f;
  return std::clamp((distance - fog.start) / (fog.end - fog.start), 0.0f, 1.0f);
}

}  // namespace cf
