#pragma once
// Colliders: the shapes the physics step sees. A collider moves with the nearest rigid body on
// its object or an ancestor (picked when it enters the simulation); without one it is static
// and follows its object's transform when game code moves it.
//
// A trigger collider pushes nothing; once per step it tells the components of both objects
// when another collider starts to overlap it, keeps overlapping and stops:
// - Enter in the step the overlap begins, Stay in every later step it lasts, Exit in the
//   first step it is over. The step's exits come first, then its enters, then its stays.
//   Like the step's contacts, the calls describe the overlaps at the start of the step.
// - A collider that leaves the simulation while inside a trigger (disabled, or its object
//   deactivated) gives the trigger's object exactly one Exit at the next step, with that
//   collider as the argument; its own object hears nothing more of the pair. Back in the
//   simulation it is a new collider: still inside, it gives a fresh Enter. In that Exit,
//   `other.inSimulation()` is false (unless it is already back), which tells a collider that
//   was taken out of play from one that left the volume.
// - A trigger that leaves the simulation sends nothing, and forgets its pairs.
// - Destroyed colliders are freed at the end of the frame: an Exit not delivered by then is
//   dropped (pooled objects are deactivated, not destroyed, so nothing is lost for them).
// Triggers see the layers their own layer collides with; a pair needs a body on one side.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace cf {

class PhysicsWorld;
class RigidBody;
struct ShapeSetup;

class Collider : public Component {
 public:
  ~Collider() override;

  /// A trigger reports overlaps instead of pushing; changing it starts the collider afresh.
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool trigger);
  /// Centre in the object's local space, in m before the object's scale.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 local);

  /// The body this collider moves with, or nullptr when it is static or not simulated.
  RigidBody* attachedBody() const;
  /// True while the collider is part of the simulation (live, with a physics world).
  bool inSimulation() const { return key_ != kNoKey; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider() = default;
  /// Copies the settings; the copy is not in the simulation.
  Collider(const Collider& other);
  /// The solver needs the new size.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  friend class TriggerBook;
  /// Kind and size in world metres for an object of world scale `scale`.
  virtual void describe(Vec3 scale, ShapeSetup& shape) const = 0;

  bool trigger_ = false;
  Vec3 center_;

  PhysicsWorld* physics_ = nullptr;  // found when first live; outlives every component
  ShapeKey key_ = kNoKey;            // set while in the simulation
  std::uint64_t uid_ = 0;            // new each time the collider enters the simulation
};

}  // namespace cf
