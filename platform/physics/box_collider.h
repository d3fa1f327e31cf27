#pragma once

#include <memory>

#include "platform/physics/collider.h"

namespace cf {

/// A box turned with its object; its world size is the size scaled by the object's scale.
class BoxCollider final : public Collider {
 public:
  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;
  std::unique_ptr<Component> clone() const override;

  /// Full edge lengths in m before the object's scale (default 1, 1, 1).
  Vec3 size() const { return size_; }
  void setSize(Vec3 size);

 private:
  void describe(Vec3 scale, ShapeSetup& shape) const override;
  Vec3 size_{1, 1, 1};
};

}  // namespace cf
