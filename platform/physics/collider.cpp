/*
 * Ties a collider's life as a component to the physics world: enabling adds it, disabling removes
 * it, and changed settings are passed on only while it is simulated.
 */
#include "platform/physics/collider.h"

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace cf {

// physics_, key_ and uid_ keep their defaults, so the copy never shares the original's place in
// the simulation.
Collider::Collider(const Collider& other)
    : Component(other), trigger_(other.trigger_), center_(other.center_) {}

Collider::~Collider() {
  if (!physics_) return;
  physics_->removeCollider(*this);
  physics_->forgetCollider(*this);
}

void Collider::OnEnable() {
  if (!physics_) physics_ = world().system<PhysicsWorld>();
  if (physics_) physics_->addCollider(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->removeCollider(*this);
}

void Collider::OnDestroy() {
  if (physics_) physics_->forgetCollider(*this);
}

void Collider::setTrigger(bool trigger) {
  // Setting the same value again must not re-add the collider, which would start its pairs afresh.
  if (trigger == trigger_) return;
  trigger_ = trigger;
  // Its pairs were made under the other rule: it starts again as a new collider.
  if (inSimulation()) {
    physics_->removeCollider(*this);
    physics_->addCollider(*this);
  }
}

void Collider::setCenter(Vec3 local) {
  center_ = local;
  shapeChanged();
}

void Collider::shapeChanged() {
  if (inSimulation()) physics_->colliderResized(*this);
}

RigidBody* Collider::attachedBody() const {
  return inSimulation() ? physics_->attachedBody(*this) : nullptr;
}

}  // namespace cf
