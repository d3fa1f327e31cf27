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
  /// Advances `dt` seconds. Kinematic bodies reach the pose last given to moveKinematic.
  virtual void step(float dt, StepReport& report) = 0;

  // --- bodies ---
  virtual void addBody(BodyKey key, const BodySetup& setup) = 0;
  /// The body's shapes must have been removed first.
  virtual void removeBody(BodyKey key) = 0;
  /// Puts a body at a pose at once (wakes it and the bodies around its old place).
  virtual void teleportBody(BodyKey key, const Pose& pose) = 0;
  /// Kinematic bodies: the pose to reach by the end of the next step, moving there at the
  /// velocity that takes, so that contacts push what is in the way.
  virtual void moveKinematic(BodyKey key, const Pose& pose) = 0;
  virtual Pose bodyPose(BodyKey key) const = 0;
  virtual Vec3 velocity(BodyKey key) const = 0;
  /// m/s; wakes the body.
  virtual void setVelocity(BodyKey key, Vec3 velocity) = 0;
  virtual Vec3 angularVelocity(BodyKey key) const = 0;
  /// rad/s about world axes; wakes the body.
  virtual void setAngularVelocity(BodyKey key, Vec3 velocity) = 0;
  /// Adds a force in newtons at the centre of mass for the next step; wakes the body.
  virtual void addForce(BodyKey key, Vec3 force) = 0;
  /// kg.
  virtual void setMass(BodyKey key, float mass) = 0;
  /// Drag in 1/s: each step scales the velocity by 1 / (1 + drag·dt).
  virtual void setDrag(BodyKey key, float drag, float angularDrag) = 0;
  virtual void setKinematic(BodyKey key, bool kinematic) = 0;
  /// Holds the locked position components at their current values and zero velocity along
  /// them, and stops turning about locked axes; None lifts every lock.
  virtual void setLocks(BodyKey key, AxisLock locks) = 0;
  virtual bool sleeping(BodyKey key) const = 0;
  /// A sleeping body stops and is left out of steps until touched, pushed or woken.
  virtual void setSleeping(BodyKey key, bool sleeping) = 0;

  // --- shapes ---
  virtual void addShape(ShapeKey key, const ShapeSetup& setup) = 0;
  /// Wakes the bodies that touched the shape, so nothing rests on a shape that is gone.
  virtual void removeShape(ShapeKey key) = 0;
  /// Relative to the body, or in the world for static shapes (which then push sleeping
  /// bodies in their way at the next step).
  virtual void setShapePose(ShapeKey key, const Pose& pose) = 0;
  virtual void setShapeSize(ShapeKey key, float radius, Vec3 halfExtents) = 0;
  virtual void setShapeLayer(ShapeKey key, int layer) = 0;

  // --- queries (shapes whose layer is in `layerMask`; unordered) ---
  virtual void overlapBox(Vec3 center, Vec3 halfExtents, std::uint32_t layerMask,
                          std::vector<ShapeKey>& out) = 0;
  virtual void overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                             std::vector<ShapeKey>& out) = 0;
};

}  // namespace cf
