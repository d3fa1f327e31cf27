#pragma once

#include <memory>

#include "platform/physics/collider.h"

namespace cf {

/// A ball. Its world radius is the radius times the largest of the object's scale components.
class SphereCollider final : public Collider {
 public:
  SphereCollider() = default;
  SphereCollider(const SphereCollider&) = default;
  std::unique_ptr<Component> clone() const override;

  /// m before the object's scale (default 0.5); may change at any time.
  float radius() const { return radius_; }
  void setRadius(float radius);

 private:
  void describe(Vec3 scale, ShapeSetup& shape) const override;
  float radius_ = 0.5f;
};

}  // namespace cf
