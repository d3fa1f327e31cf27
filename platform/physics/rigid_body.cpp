#include "platform/physics/rigid_body.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace cf {

RigidBody::RigidBody(const RigidBody& other)
    : ComponentOf<RigidBody>(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      kinematic_(other.kinematic_),
      locks_(other.locks_) {}

RigidBody::~RigidBody() {
  if (physics_) physics_->removeBody(*this);
}

void RigidBody::OnEnable() {
  if (!physics_) physics_ = world().system<PhysicsWorld>();
  if (physics_) physics_->addBody(*this);
}

void RigidBody::OnDisable() {
  if (physics_) physics_->removeBody(*this);
}

bool RigidBody::inSolver() const {
  return physics_ && physics_->bodyInSolver(key_);
}

void RigidBody::setMass(float kilograms) {
  mass_ = std::max(kilograms, 1e-6f);
  if (inSolver()) physics_->solver().setMass(key_, mass_);
}

void RigidBody::setDrag(float perSecond) {
  drag_ = std::max(perSecond, 0.0f);
  if (inSolver()) physics_->solver().setDrag(key_, drag_, angularDrag_);
}

void RigidBody::setAngularDrag(float perSecond) {
  angularDrag_ = std::max(perSecond, 0.0f);
  if (inSolver()) physics_->solver().setDrag(key_, drag_, angularDrag_);
}

void RigidBody::setKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (inSolver()) physics_->solver().setKinematic(key_, kinematic);
}

Vec3 RigidBody::velocity() const {
  return inSolver() ? physics_->solver().velocity(key_) : velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
  if (inSolver()) {
    physics_->solver().setVelocity(key_, v);
  } else {
    velocity_ = v;
    sleeping_ = false;
  }
}

Vec3 RigidBody::angularVelocity() const {
  return inSolver() ? physics_->solver().angularVelocity(key_) : angularVelocity_;
}

void RigidBody::setLocks(AxisLock locks) {
  locks_ = locks;
  if (inSolver()) physics_->solver().setLocks(key_, locks);
}

void RigidBody::addForce(Vec3 force, ForceKind kind) {
  if (kinematic_) return;
  if (kind == ForceKind::Impulse) {
    setVelocity(velocity() + force / mass_);
  } else if (inSolver()) {
    physics_->solver().addForce(key_, force);
  } else {
    pendingForce_ += force;
    sleeping_ = false;
  }
}

// The explosion: with d the distance from `centre` to the body's centre of mass p, the push is
//   strength · (1 − d / radius) · normalize(p − (centre − up · upwardsModifier))
// at the centre of mass: it falls linearly from full strength at the centre to nothing at the
// radius (a radius of 0 pushes with full strength at any distance), and its direction comes
// from a point `upwardsModifier` below the centre, so that bodies level with the blast are
// thrown upwards as well as away. A body exactly at that point is pushed straight up.
void RigidBody::addExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier,
                                  ForceKind kind) {
  const Vec3 p = centreOfMass();
  const float d = (p - centre).length();
  if (radius > 0 && d >= radius) return;
  const float falloff = radius > 0 ? 1 - d / radius : 1;
  Vec3 direction = (p - (centre - Vec3{0, upwardsModifier, 0})).normalized();
  if (direction == Vec3{}) direction = {0, 1, 0};
  addForce(direction * (strength * falloff), kind);
}

Vec3 RigidBody::centreOfMass() const {
  return inSolver() ? physics_->solver().bodyPose(key_).position : object().position();
}

bool RigidBody::isSleeping() const {
  return inSolver() ? physics_->solver().sleeping(key_) : sleeping_;
}

}  // namespace cf
