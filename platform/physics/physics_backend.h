#pragma once
// The solver seam: what the physics world needs from the library that moves bodies and finds
// contacts. The physics world owns the components, the scene sync and the trigger events; a
// solver only sees numbered bodies and shapes. Keep this narrow so that a solver written for
// balls alone can replace the general one.
//
// Keys are small integers picked by the caller; a live key is never reused. Every call is
// made on the game thread, never during step() (except from inside the solver itself).

#include <cstdint>
#include <vector>

#include "platform/physics/physics_types.h"

namespace cf {

/// A body as the solver first sees it.
struct BodySetup {
  Pose pose;              // world pose of the centre of mass
  Vec3 velocity;          // m/s
  Vec3 angularVelocity;   // rad/s, world axes
  Vec3 pendingForce;      // N, acting through the first step
  float mass = 1;         // kg
  float drag = 0;         // 1/s, see setDrag
  float angularDrag = 0;  // 1/s
  bool kinematic = false;
  bool sleeping = false;
  AxisLock locks = AxisLock::None;
};

/// A collision shape as the solver first sees it.
struct ShapeSetup {
  ShapeKind kind = ShapeKind::Sphere;
  float radius = 0.5f;    // m, spheres
  Vec3 halfExtents;       // m, boxes
  Pose pose;              // relative to the body, or in the world when `body` is kNoKey
  BodyKey body = kNoKey;  // kNoKey: a static shape, moved only by setShapePose
  int layer = 0;
  bool trigger = false;  // reports overlaps, never pushes
};

/// A trigger shape overlapping another shape at the end of a step.
struct TriggerOverlap {
  ShapeKey trigger;
  ShapeKey other;
};

/// A dynamic body that moved in a step, with its new world pose.
struct BodyMotion {
  BodyKey body;
  Pose pose;
};

/// What a step produced; filled by step(), valid until the next step.
struct StepReport {
  std::vector<TriggerOverlap> overlaps;  // each pair once
  std::vector<BodyMotion> moved;         // awake dynamic bodies only
  int contacts = 0;                      // contact points made in the step
  int awakeBodies = 0;                   // dynamic bodies that took part in the step
};

class PhysicsBackend {
 public:
  virtual ~PhysicsBackend() = default;
  /// A short name for tools and logs: "ode", "ball".
  virtual const char* name() const = 0;

  // --- world ---
  /// Gravity in m/s²; wakes every sleeping body.
  virtual void setGravity(Vec3 gravity) = 0;
  /// Bit b of `collides[a]` tells whether layers a and b touch (symmetric); wakes every body.
  virtual void setLayerMatrix(const std::uint32_t (&collides)[kLayerCount]) = 0;
  /// Advances `dt` seconds (> 0); kinematic bodies reach the pose last given to moveKinematic;
  /// `report` is cleared and refilled, valid until the next step.
  virtual void step(float dt, StepReport& report) = 0;

  // --- bodies ---
  /// Adds a body under an unused `key`; it lives until removeBody(key), awake unless `setup` says.
  virtual void addBody(BodyKey key, const BodySetup& setup) = 0;
  /// Ends the body; its shapes must have been removed first, and `key` is not used again.
  virtual void removeBody(BodyKey key) = 0;
  /// Puts a body at a pose at once (wakes it and the bodies around its old place).
  virtual void teleportBody(BodyKey key, const Pose& pose) = 0;
  /// Kinematic bodies: the pose to reach by the end of the next step, moving there at the
  /// velocity that takes, so that contacts push what is in the way.
  virtual void moveKinematic(BodyKey key, const Pose& pose) = 0;
  /// World pose (metres, rotation) of the centre of mass as of the last step or set call.
  virtual Pose bodyPose(BodyKey key) const = 0;
  /// Linear velocity in m/s as of the last step or set call.
  virtual Vec3 velocity(BodyKey key) const = 0;
  /// Sets the linear velocity in m/s, kept until the next step changes it; wakes the body.
  virtual void setVelocity(BodyKey key, Vec3 velocity) = 0;
  /// Angular velocity in rad/s about world axes, as of the last step or set call.
  virtual Vec3 angularVelocity(BodyKey key) const = 0;
  /// Sets the angular velocity in rad/s about world axes until the next step; wakes the body.
  virtual void setAngularVelocity(BodyKey key, Vec3 velocity) = 0;
  /// Adds a force in newtons at the centre of mass, applied through the next step only; wakes it.
  virtual void addForce(BodyKey key, Vec3 force) = 0;
  /// Mass in kg (> 0), kept until set again.
  virtual void setMass(BodyKey key, float mass) = 0;
  /// Drag in 1/s, kept until set again: each step scales the velocity by 1 / (1 + drag·dt).
  virtual void setDrag(BodyKey key, float drag, float angularDrag) = 0;
  /// A kinematic body moves only by teleportBody and moveKinematic; kept until set again.
  virtual void setKinematic(BodyKey key, bool kinematic) = 0;
  /// Holds the locked position components at their current values and zero velocity along
  /// them, and stops turning about locked axes; None lifts every lock.
  virtual void setLocks(BodyKey key, AxisLock locks) = 0;
  /// True while the body is left out of steps (see setSleeping), as of the last step or set call.
  virtual bool sleeping(BodyKey key) const = 0;
  /// A sleeping body stops and is left out of steps until touched, pushed or woken.
  virtual void setSleeping(BodyKey key, bool sleeping) = 0;

  // --- shapes ---
  /// Adds a shape under an unused `key`, on a live body or static; it lives until removeShape(key).
  virtual void addShape(ShapeKey key, const ShapeSetup& setup) = 0;
  /// Ends the shape and wakes the bodies that touched it, so nothing rests on a shape that is gone.
  virtual void removeShape(ShapeKey key) = 0;
  /// Relative to the body, or in the world for static shapes (which then push sleeping
  /// bodies in their way at the next step).
  virtual void setShapePose(ShapeKey key, const Pose& pose) = 0;
  /// Radius (spheres) or half extents (boxes) in metres, kept until set again.
  virtual void setShapeSize(ShapeKey key, float radius, Vec3 halfExtents) = 0;
  /// Layer 0..kLayerCount-1 for the collision matrix and query masks, kept until set again.
  virtual void setShapeLayer(ShapeKey key, int layer) = 0;

  // --- queries (shapes whose layer is in `layerMask`; unordered) ---
  /// Appends to `out` the shapes overlapping a world box (centre and half extents in metres) now.
  virtual void overlapBox(Vec3 center, Vec3 halfExtents, std::uint32_t layerMask,
                          std::vector<ShapeKey>& out) = 0;
  /// Appends to `out` the shapes overlapping a world sphere (centre and radius in metres) now.
  virtual void overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                             std::vector<ShapeKey>& out) = 0;
};

}  // namespace cf
