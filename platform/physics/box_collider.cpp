/*
 * Turns a box's local edge lengths into the world half extents the solver takes, with negative
 * sizes clamped to zero.
 */
#include "platform/physics/box_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_backend.h"

namespace cf {

std::unique_ptr<Component> BoxCollider::clone() const {
  return std::make_unique<BoxCollider>(*this);
}

void BoxCollider::setSize(Vec3 size) {
  size_ = {std::max(size.x, 0.0f), std::max(size.y, 0.0f), std::max(size.z, 0.0f)};
  shapeChanged();
}

void BoxCollider::describe(Vec3 scale, ShapeSetup& shape) const {
  shape.kind = ShapeKind::Box;
  // Mirrored scales count by magnitude: size 2 at scale -3 gives half extent 3.
  shape.halfExtents =
      scaled(size_, {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}) * 0.5f;
}

}  // namespace cf
