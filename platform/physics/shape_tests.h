#pragma once
// Exact tests between spheres and oriented boxes for the ball solver: contact points for the
// step, plain overlap answers for triggers and queries, and bounds for the broad phase.

#include "platform/physics/physics_types.h"

namespace cf::shapes {

/// A box in the world: centre, unit axes and half extents along them (m).
struct Box {
  Vec3 centre;
  Vec3 axis[3];
  Vec3 half;
};

/// An axis-aligned bounding box (m).
struct Bounds {
  Vec3 min, max;
};

/// A contact point: `normal` (unit) points from the first shape to the second, `separation` is
/// negative while they overlap (m), `point` lies between the two surfaces.
struct ContactPoint {
  Vec3 point;
  Vec3 normal;
  float separation = 0;
  int feature = 0;  // tells the points of one pair apart from step to step
};

/// The most points a box pair makes.
inline constexpr int kMaxBoxPoints = 8;

/// A box from a pose and half extents.
Box makeBox(const Pose& pose, Vec3 half);
Bounds boxBounds(const Box& box);
inline Bounds sphereBounds(Vec3 centre, float radius) {
  return {centre - Vec3{radius, radius, radius}, centre + Vec3{radius, radius, radius}};
}
inline bool boundsOverlap(const Bounds& a, const Bounds& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}
inline Bounds grown(const Bounds& b, float margin) {
  return {b.min - Vec3{margin, margin, margin}, b.max + Vec3{margin, margin, margin}};
}

/// Sphere against sphere, when they are closer than `margin`; the normal points from a to b.
bool sphereSphere(Vec3 a, float ra, Vec3 b, float rb, float margin, ContactPoint& out);
/// Box against sphere, when closer than `margin`; the normal points from the box to the sphere.
bool boxSphere(const Box& box, Vec3 centre, float radius, float margin, ContactPoint& out);
/// Box against box: the corners of each inside the other (closer than `margin`), or else the
/// point where an edge of each crosses the other; normals point from a to b. Returns the number
/// of points written (up to kMaxBoxPoints).
int boxBox(const Box& a, const Box& b, float margin, ContactPoint* out);

/// Plain overlap, touching included.
bool spheresOverlap(Vec3 a, float ra, Vec3 b, float rb);
bool boxOverlapsSphere(const Box& box, Vec3 centre, float radius);
bool boxesOverlap(const Box& a, const Box& b);

}  // namespace cf::shapes
