/*
 * Keeps a ball's unscaled radius, never negative once set, and reports its scaled size as a shape.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_backend.h"

namespace cf {

std::unique_ptr<Component> SphereCollider::clone() const {
  return std::make_unique<SphereCollider>(*this);
}

void SphereCollider::setRadius(float radius) {
  radius_ = std::max(radius, 0.0f);
  shapeChanged();
}

void SphereCollider::describe(Vec3 scale, ShapeSetup& shape) const {
  shape.kind = ShapeKind::Sphere;
  // Magnitudes let a mirrored axis count: radius 0.5 at scale (1, -3, 2) gives 1.5.
  shape.radius = radius_ * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
}

}  // namespace cf
