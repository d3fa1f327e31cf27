#pragma once
// A rigid body: the physics step moves its object. Colliders on the same object (and on
// children that have no body of their own) move with it.
//
// The body enters the simulation when it becomes live and leaves it when it stops being live;
// an inactive body costs the step nothing. Settings and motion set while it is out of the
// simulation are kept and take effect when it enters.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace cf {

class PhysicsWorld;

class RigidBody : public ComponentOf<RigidBody> {
 public:
  RigidBody() = default;
  /// Copies the settings (mass, drag, kinematic flag, locks); the copy starts at rest.
  RigidBody(const RigidBody& other);
  ~RigidBody() override;

  /// Mass in kg (default 1).
  float mass() const { return mass_; }
  void setMass(float kilograms);
  /// Linear drag in 1/s: each step scales the velocity by 1 / (1 + drag·dt) (default 0).
  float drag() const { return drag_; }
  void setDrag(float perSecond);
  /// Angular drag in 1/s, like drag (default 0.05).
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float perSecond);

  /// A kinematic body ignores forces and follows its object's transform, pushing dynamic
  /// bodies out of its way (a move of more than 50 m/s is a jump that pushes nothing);
  /// switching back leaves it at rest where it stands.
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool kinematic);

  /// Velocity in m/s (world axes), as of the last step or the last set; wakes the body.
  Vec3 velocity() const;
  void setVelocity(Vec3 metresPerSecond);
  /// Angular velocity in rad/s about world axes.
  Vec3 angularVelocity() const;

  /// Locked world axes. A position lock holds the value the body has when it is locked (or
  /// when game code moves its object); the locks last across deactivation.
  AxisLock locks() const { return locks_; }
  void setLocks(AxisLock locks);
  /// Adds a lock of the z position: the body then moves in the plane it is in.
  void lockZ() { setLocks(locks_ | AxisLock::PositionZ); }
  /// Lifts every position and rotation lock.
  void unlockAll() { setLocks(AxisLock::None); }

  /// Pushes at the centre of mass: a force in N through the next step, or an impulse in N·s.
  /// Kinematic bodies ignore it.
  void addForce(Vec3 force, ForceKind kind = ForceKind::Continuous);
  /// An explosion of `strength` (N, or N·s as an impulse) at `centre` reaching `radius` m;
  /// `upwardsModifier` m lowers the point the push comes from, throwing bodies upwards. The
  /// formula is in rigid_body.cpp.
  void addExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier = 0,
                         ForceKind kind = ForceKind::Continuous);

  /// A sleeping body is left out of steps until something touches it or it is woken.
  bool isSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  bool inSolver() const;
  Vec3 centreOfMass() const;

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool kinematic_ = false;
  AxisLock locks_ = AxisLock::None;

  // Motion kept while the body is out of the solver.
  Vec3 velocity_;
  Vec3 angularVelocity_;
  Vec3 pendingForce_;
  bool sleeping_ = false;

  PhysicsWorld* physics_ = nullptr;  // found when first live; outlives every component
  BodyKey key_ = kNoKey;             // set while in the simulation
};

}  // namespace cf
