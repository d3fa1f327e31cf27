#include "platform/physics/shape_tests.h"

#include <algorithm>
#include <cmath>

namespace cf::shapes {
namespace {

Vec3 toLocal(const Box& box, Vec3 p) {
  const Vec3 d = p - box.centre;
  return {dot(d, box.axis[0]), dot(d, box.axis[1]), dot(d, box.axis[2])};
}

float component(Vec3 v, int i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vec3 corner(const Box& box, int index) {
  const float sx = (index & 1) ? 1.0f : -1.0f;
  const float sy = (index & 2) ? 1.0f : -1.0f;
  const float sz = (index & 4) ? 1.0f : -1.0f;
  return box.centre + box.axis[0] * (sx * box.half.x) + box.axis[1] * (sy * box.half.y) +
         box.axis[2] * (sz * box.half.z);
}

// m: corners this close to the cut-off count with it, so that corners that only rounding
// tells apart (the two ends of an edge) are made together, and the edge is pushed evenly.
constexpr float kTwinCorners = 1e-4f;

// The corners of `inner` within `outer` (grown by `margin`); each gets the face of `outer` it
// is nearest to. `outward` is +1 when normals point out of `outer`, −1 when into it.
int cornersInside(const Box& inner, const Box& outer, float margin, float outward, int firstFeature,
                  ContactPoint* out, int room) {
  ContactPoint found[8];
  float cutOff = margin;
  for (int c = 0; c < 8; ++c) {
    const Vec3 v = corner(inner, c);
    const Vec3 l = toLocal(outer, v);
    float gap = -1e30f;
    int axis = 0;
    for (int i = 0; i < 3; ++i) {
      const float g = std::fabs(component(l, i)) - component(outer.half, i);
      if (g > gap) {
        gap = g;
        axis = i;
      }
    }
    const float side = component(l, axis) < 0 ? -1.0f : 1.0f;
    found[c] = {v, outer.axis[axis] * (side * outward), gap, firstFeature + c};
    if (gap <= margin) cutOff = std::max(cutOff, gap + kTwinCorners);
  }
  int n = 0;
  for (int c = 0; c < 8 && n < room; ++c) {
    if (found[c].separation <= cutOff) out[n++] = found[c];
  }
  return n;
}

float projectedRadius(const Box& box, Vec3 axis) {
  return box.half.x * std::fabs(dot(box.axis[0], axis)) +
         box.half.y * std::fabs(dot(box.axis[1], axis)) +
         box.half.z * std::fabs(dot(box.axis[2], axis));
}

// The edge of `box` along axis i that reaches furthest along `towards`.
void supportEdge(const Box& box, int i, Vec3 towards, Vec3& centre, Vec3& direction,
                 float& halfLength) {
  centre = box.centre;
  for (int k = 0; k < 3; ++k) {
    if (k == i) continue;
    const float side = dot(box.axis[k], towards) < 0 ? -1.0f : 1.0f;
    centre += box.axis[k] * (side * component(box.half, k));
  }
  direction = box.axis[i];
  halfLength = component(box.half, i);
}

// The points nearest each other on two segments given by centre, unit direction and half
// length.
void nearestOnSegments(Vec3 ca, Vec3 da, float ha, Vec3 cb, Vec3 db, float hb, Vec3& pa, Vec3& pb) {
  const Vec3 r = ca - cb;
  const float b = dot(da, db), c = dot(da, r), f = dot(db, r);
  const float denominator = 1 - b * b;
  float s = denominator > 1e-8f ? std::clamp((b * f - c) / denominator, -ha, ha) : 0.0f;
  const float t = std::clamp(b * s + f, -hb, hb);
  s = std::clamp(b * t - c, -ha, ha);
  pa = ca + da * s;
  pb = cb + db * t;
}

// Boxes that cross edge to edge hold no corner of each other. When the axis along which they
// overlap least is the cross of an edge of each, they touch at those edges: one point, pushed
// along that axis.
bool edgeContact(const Box& a, const Box& b, float margin, ContactPoint& out) {
  const Vec3 d = b.centre - a.centre;
  float least = 1e30f;
  Vec3 best;
  int bestI = -1, bestJ = -1;
  auto consider = [&](Vec3 axis, int i, int j) {
    const float length = axis.length();
    if (length < 1e-4f) return true;  // parallel edges: the faces decide
    axis = axis / length;
    const float overlap =
        projectedRadius(a, axis) + projectedRadius(b, axis) - std::fabs(dot(d, axis));
    if (overlap < -margin) return false;  // apart
    if (overlap < least) {
      least = overlap;
      best = dot(d, axis) < 0 ? -axis : axis;
      bestI = i;
      bestJ = j;
    }
    return true;
  };
  for (int i = 0; i < 3; ++i) {
    if (!consider(a.axis[i], -1, -1) || !consider(b.axis[i], -1, -1)) return false;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!consider(cross(a.axis[i], b.axis[j]), i, j)) return false;
    }
  }
  if (bestI < 0) return false;
  Vec3 ca, da, cb, db;
  float ha, hb;
  supportEdge(a, bestI, best, ca, da, ha);
  supportEdge(b, bestJ, -best, cb, db, hb);
  Vec3 pa, pb;
  nearestOnSegments(ca, da, ha, cb, db, hb, pa, pb);
  out.normal = best;
  out.separation = -least;
  out.point = (pa + pb) * 0.5f;
  out.feature = 16 + bestI * 3 + bestJ;
  return true;
}

}  // namespace

Box makeBox(const Pose& pose, Vec3 half) {
  Box b;
  b.centre = pose.position;
  b.axis[0] = pose.rotation * Vec3{1, 0, 0};
  b.axis[1] = pose.rotation * Vec3{0, 1, 0};
  b.axis[2] = pose.rotation * Vec3{0, 0, 1};
  b.half = half;
  return b;
}

Bounds boxBounds(const Box& box) {
  const Vec3 reach{projectedRadius(box, {1, 0, 0}), projectedRadius(box, {0, 1, 0}),
                   projectedRadius(box, {0, 0, 1})};
  return {box.centre - reach, box.centre + reach};
}

bool sphereSphere(Vec3 a, float ra, Vec3 b, float rb, float margin, ContactPoint& out) {
  const Vec3 d = b - a;
  const float reach = ra + rb + margin;
  const float distSq = dot(d, d);
  if (distSq > reach * reach) return false;
  const float dist = std::sqrt(distSq);
  out.normal = dist > 1e-9f ? d / dist : Vec3{1, 0, 0};  // coincident: apart along x
  out.separation = dist - ra - rb;
  out.point = a + out.normal * (ra + 0.5f * out.separation);
  out.feature = 0;
  return true;
}

bool boxSphere(const Box& box, Vec3 centre, float radius, float margin, ContactPoint& out) {
  const Vec3 l = toLocal(box, centre);
  const Vec3 clamped{std::clamp(l.x, -box.half.x, box.half.x),
                     std::clamp(l.y, -box.half.y, box.half.y),
                     std::clamp(l.z, -box.half.z, box.half.z)};
  out.feature = 0;
  if (!(clamped == l)) {
    const Vec3 surface =
        box.centre + box.axis[0] * clamped.x + box.axis[1] * clamped.y + box.axis[2] * clamped.z;
    const Vec3 d = centre - surface;
    const float reach = radius + margin;
    const float distSq = dot(d, d);
    if (distSq > reach * reach) return false;
    const float dist = std::sqrt(distSq);
    out.normal = d / dist;
    out.separation = dist - radius;
    out.point = surface;
    return true;
  }
  // The centre is inside: out through the nearest face.
  int axis = 0;
  float depth = 1e30f;
  for (int i = 0; i < 3; ++i) {
    const float d = component(box.half, i) - std::fabs(component(l, i));
    if (d < depth) {
      depth = d;
      axis = i;
    }
  }
  const float side = component(l, axis) < 0 ? -1.0f : 1.0f;
  out.normal = box.axis[axis] * side;
  out.separation = -depth - radius;
  out.point = centre + out.normal * depth;
  return true;
}

int boxBox(const Box& a, const Box& b, float margin, ContactPoint* out) {
  int n = cornersInside(a, b, margin, -1.0f, 0, out, kMaxBoxPoints);
  n += cornersInside(b, a, margin, 1.0f, 8, out + n, kMaxBoxPoints - n);
  if (n == 0 && edgeContact(a, b, margin, out[0])) n = 1;
  return n;
}

bool spheresOverlap(Vec3 a, float ra, Vec3 b, float rb) {
  const Vec3 d = b - a;
  return dot(d, d) <= (ra + rb) * (ra + rb);
}

bool boxOverlapsSphere(const Box& box, Vec3 centre, float radius) {
  const Vec3 l = toLocal(box, centre);
  const Vec3 outside{std::max(std::fabs(l.x) - box.half.x, 0.0f),
                     std::max(std::fabs(l.y) - box.half.y, 0.0f),
                     std::max(std::fabs(l.z) - box.half.z, 0.0f)};
  return dot(outside, outside) <= radius * radius;
}

// Separating axes: the six face normals and the nine edge crossings.
bool boxesOverlap(const Box& a, const Box& b) {
  const Vec3 d = b.centre - a.centre;
  auto separates = [&](Vec3 axis) {
    const float lengthSq = dot(axis, axis);
    if (lengthSq < 1e-10f) return false;
    return std::fabs(dot(d, axis)) >
           projectedRadius(a, axis) + projectedRadius(b, axis) + 1e-6f * std::sqrt(lengthSq);
  };
  for (int i = 0; i < 3; ++i) {
    if (separates(a.axis[i]) || separates(b.axis[i])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (separates(cross(a.axis[i], b.axis[j]))) return false;
    }
  }
  return true;
}

}  // namespace cf::shapes
