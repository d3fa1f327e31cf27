#pragma once
// The physics world: one per World, added before the scene is built
// (`world.addSystem<PhysicsWorld>(world)`). It owns the solver, the layer table and the
// collision matrix, runs one solver step per fixed step of the world, keeps the scene objects
// and the solver in step with each other, and delivers the trigger calls.
//
// One fixed step, in this order:
//  1. bodies and colliders that became live since the last step enter the solver;
//  2. objects that game code moved are carried over: dynamic bodies and static colliders jump
//     there, kinematic bodies travel there during the step; layer changes are carried over.
//     Only the objects the world lists as changed, and what lies below them, are looked at,
//     so bodies and colliders that nothing moved cost nothing here;
//  3. the solver step (gravity, forces, contacts, locks, sleep);
//  4. moved dynamic bodies are written back to their objects (this is not seen as a move by
//     game code);
//  5. trigger calls (collider.h).
// Bodies and colliders that stop being live leave the solver at once.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_backend.h"
#include "platform/physics/solver_kind.h"
#include "platform/physics/trigger_book.h"

namespace cf {

class Collider;
class RigidBody;

class PhysicsWorld final : public WorldSystem {
 public:
  /// Runs on ODE with its sweep-and-prune broad phase (ode_backend.h).
  explicit PhysicsWorld(World& world);
  /// Runs on the solver of that kind (solver_kind.h).
  PhysicsWorld(World& world, SolverKind kind);
  /// Runs on the given solver.
  PhysicsWorld(World& world, std::unique_ptr<PhysicsBackend> solver);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The solver's short name ("ball", "ode").
  const char* solverName() const { return solver_->name(); }

  /// Gravity in m/s² (default (0, −9.81, 0)); a change wakes every body and acts from the
  /// next step.
  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 metresPerSecondSquared);
  /// The fixed step in seconds (the world's); a change acts from the next frame's steps.
  float stepSeconds() const { return world_.time().fixedDeltaTime; }
  void setStepSeconds(float seconds) { world_.setFixedDeltaTime(seconds); }

  /// The layer with this name, or −1. Layer 0 is "Default"; the application names the others.
  int layerFromName(std::string_view name) const;
  /// Names layer 0 to 31 (layer 0 is "Default"); layerFromName finds it by that name.
  void setLayerName(int layer, std::string name);
  /// Whether colliders on layers a and b touch (and triggers on one see the other); every
  /// pair does by default. A change wakes every body.
  void setLayersCollide(int a, int b, bool collide);

  /// Fills `out` with the colliders overlapping the unrotated box (centre and half extents
  /// in m) whose object's layer is in `layerMask`, in the order they entered the simulation.
  /// Dynamic bodies and static colliders stand where the last step left them or game code has
  /// put them since (kinematic bodies get there in the step); pointers live until destroyed.
  void overlapBox(Vec3 center, Vec3 halfExtents, std::uint32_t layerMask,
                  std::vector<Collider*>& out, TriggerQuery triggers = TriggerQuery::Include);
  /// As overlapBox, for a ball of `radius` m.
  void overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                     std::vector<Collider*>& out, TriggerQuery triggers = TriggerQuery::Include);

  /// Counts of the last step, for tools and tests.
  struct Stats {
    int bodies = 0;       // in the simulation
    int colliders = 0;    // in the simulation
    int awakeBodies = 0;  // dynamic bodies that moved
    int contacts = 0;
    int triggerPairs = 0;
  };
  const Stats& lastStep() const { return stats_; }
  /// Wall-clock seconds spent in the solver's steps since the world was made: lets a bench
  /// tell the solver's share of a frame from the rest.
  double solverSeconds() const { return solverSeconds_; }

  /// One step of `dt` s, in the order above; the world calls it once per fixed step.
  void fixedStep(float dt) override;

 private:
  friend class RigidBody;
  friend class Collider;

  struct BodyRecord {
    RigidBody* body = nullptr;  // nullptr: a free slot
    SceneObject* object = nullptr;
    std::uint64_t seenVersion = 0;  // the object's transform version the solver agrees with
    ShapeKey firstShape = kNoKey;   // shapes in the solver that move with this body
    BodyKey nextOnObject = kNoKey;  // another body on the same object
    std::uint32_t dense = 0;        // index in liveBodies_
    bool inSolver = false;
    bool moved = false;    // moved by game code in this sync
    bool changed = false;  // in changedBodies_: its object (or an ancestor) changed
  };
  struct ShapeRecord {
    Collider* collider = nullptr;  // nullptr: a free slot
    SceneObject* object = nullptr;
    BodyKey body = kNoKey;
    ShapeKey nextOnBody = kNoKey;
    ShapeKey nextOnObject = kNoKey;  // another collider on the same object
    std::uint64_t seenVersion = 0;
    Vec3 scale{1, 1, 1};  // the object's world scale the solver's size is made for
    Pose pose;            // as given to the solver
    int layer = 0;
    std::uint32_t dense = 0;  // index in liveShapes_
    bool inSolver = false;
    bool onBodyObject = false;  // on the same object as its body
    bool changed = false;       // in changedShapes_
  };
  /// The live bodies and colliders on one object, first of each chain.
  struct OnObject {
    BodyKey body = kNoKey;
    ShapeKey shape = kNoKey;
  };

  // Called by the components.
  void addBody(RigidBody& body);
  void removeBody(RigidBody& body);
  bool bodyInSolver(BodyKey key) const { return key != kNoKey && bodies_[key].inSolver; }
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void colliderResized(Collider& collider);
  void forgetCollider(Collider& collider) { triggers_.forget(collider); }
  RigidBody* attachedBody(const Collider& collider) const;
  PhysicsBackend& solver() { return *solver_; }

  // Steps 1 and 2 of the fixed step; queries run them too, leaving kinematic moves to the step.
  void enterPending();
  void carryOverMoves(bool forStep);
  /// Marks the bodies and colliders on the world's changed objects and below them.
  void gatherChanges();
  void markBelow(const SceneObject& object);
  void markBody(BodyKey key);
  void markShape(ShapeKey key);
  void carryOverBodies(bool forStep);
  void carryOverShapes();
  void watchObject(BodyKey body, ShapeKey shape, const SceneObject& object);
  void unwatchBody(BodyKey key);
  void unwatchShape(ShapeKey key);
  void writeBack(const std::vector<BodyMotion>& moved);
  void addToSolver(ShapeKey key);
  void takeFromSolver(ShapeKey key);
  BodyKey nearestBody(const SceneObject& object) const;
  Pose shapePose(const ShapeRecord& shape) const;
  void collect(std::vector<Collider*>& out, TriggerQuery triggers);

  World& world_;
  std::unique_ptr<PhysicsBackend> solver_;
  Vec3 gravity_{0, -9.81f, 0};
  std::array<std::string, kLayerCount> layerNames_;
  std::uint32_t collides_[kLayerCount];

  std::vector<BodyRecord> bodies_;  // by key
  std::vector<BodyKey> freeBodies_;
  std::vector<BodyKey> liveBodies_;
  std::vector<BodyKey> pendingBodies_;
  std::vector<BodyKey> movedBodies_;
  std::vector<ShapeRecord> shapes_;  // by key
  std::vector<ShapeKey> freeShapes_;
  std::vector<ShapeKey> liveShapes_;
  std::vector<ShapeKey> pendingShapes_;
  std::uint64_t nextUid_ = 1;

  std::unordered_map<const SceneObject*, OnObject> onObject_;
  std::vector<SceneObject*> changedObjects_;
  std::vector<BodyKey> changedBodies_;  // may hold stale keys: `changed` tells
  std::vector<ShapeKey> changedShapes_;
  std::vector<const SceneObject*> walk_;

  TriggerBook triggers_;
  StepReport report_;
  Stats stats_;
  double solverSeconds_ = 0;
  std::vector<ShapeKey> queryKeys_;
  std::vector<Collider*> scratch_;
};

}  // namespace cf
