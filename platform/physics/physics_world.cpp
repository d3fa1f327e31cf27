/*
 * Keeps the scene's bodies and colliders in step with a solver that knows them by integer keys. A
 * component that goes live gets a key and a record at once, but reaches the solver at the next
 * step or overlap query, which first lets waiting components in and then carries over transforms
 * changed by game code. A step then runs the solver, writes the new poses back to the objects and
 * passes the overlaps on to the trigger bookkeeping. Transform versions stored in the records tell
 * a move by game code from the step's own write. Work lists may hold stale or repeated keys, so
 * their readers test the record's flags before acting.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <chrono>

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/ode_backend.h"
#include "platform/physics/rigid_body.h"

namespace cf {
namespace {

// Guards both the array index and the shift in layerBit, which is undefined for a layer below 0 or
// above 31.
bool validLayer(int layer) {
  return layer >= 0 && layer < kLayerCount;
}

bool samePose(const Pose& a, const Pose& b) {
  return a.position == b.position && a.rotation == b.rotation;
}

// The step's own write is no change to carry over, unless objects below must follow it.
void setPose(SceneObject& object, Vec3 local, Quat turn) {
  if (object.childCount() == 0) {
    object.setLocalPoseUnlisted(local, turn);
  } else {
    // These setters may list the object itself as changed as well. That does no harm: writeBack
    // stores the version reached here, so carryOverBodies finds nothing new and does not teleport
    // the body.
    object.setLocalPosition(local);
    object.setLocalRotation(turn);
  }
}

// Takes `key` out of the list of records on one object that starts at `head`.
template <class Key>
void unlinkOnObject(Key& head, Key key, auto& records) {
  // `link` points at the field that holds the current key, so the head and a middle entry are
  // unlinked by the same write. `key` must be in the list: there is no test for its end, and
  // kNoKey would be used as an index.
  Key* link = &head;
  while (*link != key)
    link = &records[*link].nextOnObject;
  *link = records[key].nextOnObject;
}

// The write-back reads and writes the object's transform, in its first cache line, and its
// children, at the start of the second.
void fetchObject(const SceneObject& object) {
  const char* bytes = reinterpret_cast<const char*>(&object);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + 64);
}

// Removes an entry in constant time by moving the last one into its place. With dense = {4, 7, 9}
// and index 0, key 9 goes to slot 0, records[9].dense becomes 0 and {9, 7} is left. Dropping the
// last entry just writes it onto itself first. The order of the live list changes, so no index may
// be kept outside the records.
template <class Key>
void dropDense(std::vector<Key>& dense, std::uint32_t index, auto& records) {
  const Key last = dense.back();
  dense[index] = last;
  records[last].dense = index;
  dense.pop_back();
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : PhysicsWorld(world, makeOdeBackend()) {}

PhysicsWorld::PhysicsWorld(World& world, SolverKind kind) : PhysicsWorld(world, makeSolver(kind)) {}

PhysicsWorld::PhysicsWorld(World& world, std::unique_ptr<PhysicsBackend> solver)
    : world_(world), solver_(std::move(solver)) {
  world_.listChangedObjects();
  layerNames_[0] = "Default";
  // All 32 bits set: every layer starts out colliding with every layer, itself included.
  std::fill(std::begin(collides_), std::end(collides_), ~0u);
  solver_->setGravity(gravity_);
  solver_->setLayerMatrix(collides_);
}

// The world frees its objects before its systems, so live components are only left here when
// the physics world is used on its own; they must not call back into it.
PhysicsWorld::~PhysicsWorld() {
  for (BodyKey key : liveBodies_) {
    bodies_[key].body->physics_ = nullptr;
    bodies_[key].body->key_ = kNoKey;
  }
  for (ShapeKey key : liveShapes_) {
    shapes_[key].collider->physics_ = nullptr;
    shapes_[key].collider->key_ = kNoKey;
  }
}

// ---------------------------------------------------------------- settings

void PhysicsWorld::setGravity(Vec3 g) {
  gravity_ = g;
  solver_->setGravity(g);
}

// Gives the lowest layer of that name, so a second layer with the same name is not found. An empty
// name is turned away first, since it would otherwise match a layer whose name is empty.
int PhysicsWorld::layerFromName(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (layerNames_[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

void PhysicsWorld::setLayerName(int layer, std::string name) {
  if (validLayer(layer)) layerNames_[static_cast<std::size_t>(layer)] = std::move(name);
}

// Writes both halves so that the matrix stays symmetric, as the solver expects. Parting layers 1
// and 3 clears bit 3 of collides_[1] and bit 1 of collides_[3]. An invalid layer leaves everything
// as it was, and a valid call wakes every body through setLayerMatrix.
void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
  if (!validLayer(a) || !validLayer(b)) return;
  if (collide) {
    collides_[a] |= layerBit(b);
    collides_[b] |= layerBit(a);
  } else {
    collides_[a] &= ~layerBit(b);
    collides_[b] &= ~layerBit(a);
  }
  solver_->setLayerMatrix(collides_);
}

// ---------------------------------------------------------------- the fixed step

void PhysicsWorld::fixedStep(float dt) {
  // Entering comes before carrying over: a body that enters here takes its current pose and
  // version along, so the next call does not see it as moved.
  enterPending();
  carryOverMoves(true);
  // Times the solver alone; the syncing before and after it is not counted in solverSeconds_.
  const auto solverStart = std::chrono::steady_clock::now();
  solver_->step(dt, report_);
  solverSeconds_ +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - solverStart).count();
  // Poses are written before the overlaps are handed on, so the objects already stand at their new
  // places when finishStep runs.
  writeBack(report_.moved);
  for (const TriggerOverlap& o : report_.overlaps) {
    Collider* trigger = shapes_[o.trigger].collider;
    Collider* other = shapes_[o.other].collider;
    // Two triggers: the same pair whichever the solver met first.
    if (other->trigger_ && other->uid_ < trigger->uid_) std::swap(trigger, other);
    // Two triggers with uids 5 and 9 are always passed as (5, 9), so the pair keeps one identity
    // from step to step.
    triggers_.see(*trigger, *other);
  }
  stats_.bodies = static_cast<int>(liveBodies_.size());
  stats_.colliders = static_cast<int>(liveShapes_.size());
  stats_.awakeBodies = report_.awakeBodies;
  stats_.contacts = report_.contacts;
  triggers_.finishStep();
  stats_.triggerPairs = static_cast<int>(triggers_.pairCount());
}

void PhysicsWorld::enterPending() {
  if (pendingBodies_.empty() && pendingShapes_.empty()) return;
  // Bodies first, so that every collider finds the body it moves with.
  for (BodyKey key : pendingBodies_) {
    BodyRecord& r = bodies_[key];
    // A key may be stale or queued twice: a body removed before it entered leaves a blank record,
    // and a new body may then take the same key and queue it again.
    if (!r.body || r.inSolver) continue;
    RigidBody& rb = *r.body;
    SceneObject& object = *r.object;
    BodySetup setup;
    setup.pose = {object.position(), object.rotation()};
    setup.velocity = rb.velocity_;
    setup.angularVelocity = rb.angularVelocity_;
    setup.pendingForce = rb.pendingForce_;
    setup.mass = rb.mass_;
    setup.drag = rb.drag_;
    setup.angularDrag = rb.angularDrag_;
    setup.kinematic = rb.kinematic_;
    setup.sleeping = rb.sleeping_;
    setup.locks = rb.locks_;
    solver_->addBody(key, setup);
    // Must be set before the search below, because nearestBody passes over bodies that are not in
    // the solver yet.
    r.inSolver = true;
    r.seenVersion = object.transformVersion();
    // The solver holds the force now; left here, it would act a second time if the body left and
    // entered again.
    rb.pendingForce_ = {};
    // Colliders below that moved with an ancestor's body, or stood static, now move with this.
    scratch_.clear();
    object.getComponentsInChildren<Collider>(scratch_);
    for (Collider* c : scratch_) {
      if (c->physics_ != this || c->key_ == kNoKey || !shapes_[c->key_].inSolver) continue;
      // A collider with another body between it and this object still finds that nearer one and is
      // left alone. One that finds a different body than before is taken out and queued, and the
      // loop over pendingShapes_ below adds it again within this same call.
      if (nearestBody(*shapes_[c->key_].object) != shapes_[c->key_].body) {
        takeFromSolver(c->key_);
        pendingShapes_.push_back(c->key_);
      }
    }
  }
  pendingBodies_.clear();
  for (std::size_t i = 0; i < pendingShapes_.size(); ++i) {
    const ShapeKey key = pendingShapes_[i];
    if (shapes_[key].collider && !shapes_[key].inSolver) addToSolver(key);
  }
  pendingShapes_.clear();
}

// Bodies go before shapes, because carryOverBodies sets the `moved` flags and marks further shapes
// that carryOverShapes then reads. The flags hold for one pass, so they are cleared at the end.
// `forStep` is false for queries, which must not start kinematic travel.
void PhysicsWorld::carryOverMoves(bool forStep) {
  gatherChanges();
  carryOverBodies(forStep);
  carryOverShapes();
  for (BodyKey key : movedBodies_)
    bodies_[key].moved = false;
  movedBodies_.clear();
}

// What game code changed lies on the listed objects or below them: a move of an object moves
// everything under it.
void PhysicsWorld::gatherChanges() {
  world_.takeChangedObjects(changedObjects_);
  for (const SceneObject* object : changedObjects_)
    markBelow(*object);
}

// Walks the subtree with an explicit stack, whose storage is kept between calls. Listed objects
// may lie below one another, so a subtree can be walked twice; markBody and markShape ignore the
// repeat.
void PhysicsWorld::markBelow(const SceneObject& top) {
  walk_.assign(1, &top);
  while (!walk_.empty()) {
    const SceneObject& o = *walk_.back();
    walk_.pop_back();
    if (!o.activeInHierarchy()) continue;  // nothing below is live
    if (auto found = onObject_.find(&o); found != onObject_.end()) {
      for (BodyKey b = found->second.body; b != kNoKey; b = bodies_[b].nextOnObject)
        markBody(b);
      for (ShapeKey c = found->second.shape; c != kNoKey; c = shapes_[c].nextOnObject)
        markShape(c);
    }
    walk_.insert(walk_.end(), o.children().begin(), o.children().end());
  }
}

// The flag keeps a key from being listed twice while its record lives. A removed body loses the
// flag but not its list entry, so reusing the key can still produce a duplicate, which
// carryOverBodies drops.
void PhysicsWorld::markBody(BodyKey key) {
  if (bodies_[key].changed) return;
  bodies_[key].changed = true;
  changedBodies_.push_back(key);
}

void PhysicsWorld::markShape(ShapeKey key) {
  if (shapes_[key].changed) return;
  shapes_[key].changed = true;
  changedShapes_.push_back(key);
}

// In the order of the live list, as a scan of every body would take them. A kinematic body
// stays marked through a query: it travels to its new place in the step.
void PhysicsWorld::carryOverBodies(bool forStep) {
  // Keys of removed bodies go first. The rest are live and have distinct dense indexes, so sorting
  // by them puts duplicates side by side, where std::unique can drop them.
  std::erase_if(changedBodies_, [this](BodyKey key) { return !bodies_[key].changed; });
  std::sort(changedBodies_.begin(), changedBodies_.end(),
            [this](BodyKey a, BodyKey b) { return bodies_[a].dense < bodies_[b].dense; });
  changedBodies_.erase(std::unique(changedBodies_.begin(), changedBodies_.end()),
                       changedBodies_.end());
  for (BodyKey key : changedBodies_) {
    BodyRecord& r = bodies_[key];
    const bool kinematic = r.body->kinematic_;
    // Skipped while `changed` is still set, so the erase at the end of this method keeps the key
    // listed for the next step.
    if (kinematic && !forStep && r.inSolver) continue;
    r.changed = false;
    // A body outside the solver needs no message: it reads its pose when it enters.
    if (!r.inSolver) continue;
    const std::uint64_t version = r.object->transformVersion();
    // An equal version means the transform is the one already known, for instance the pose written
    // back by the last step.
    if (version == r.seenVersion) continue;
    r.seenVersion = version;
    r.moved = true;
    movedBodies_.push_back(key);
    // Shapes on the body's own object follow its `moved` flag. They need marking again here
    // because a query before this step may have cleared their marks while it put off the kinematic
    // body, and a new scale would then be missed.
    for (ShapeKey s = r.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
      if (shapes_[s].onBodyObject) markShape(s);
    }
    const Pose pose{r.object->position(), r.object->rotation()};
    // A kinematic body gets a target to travel to, so it pushes what is in its way; a dynamic one
    // jumps there at once.
    if (kinematic) {
      solver_->moveKinematic(key, pose);
    } else {
      solver_->teleportBody(key, pose);
    }
  }
  std::erase_if(changedBodies_, [this](BodyKey key) { return !bodies_[key].changed; });
}

void PhysicsWorld::carryOverShapes() {
  std::sort(changedShapes_.begin(), changedShapes_.end(),
            [this](ShapeKey a, ShapeKey b) { return shapes_[a].dense < shapes_[b].dense; });
  for (ShapeKey key : changedShapes_) {
    ShapeRecord& r = shapes_[key];
    if (!r.changed) continue;  // a stale key: the collider left, or was met twice
    r.changed = false;
    if (!r.inSolver) continue;
    SceneObject& object = *r.object;
    // Compared before the version tests below, so a new layer reaches the solver even when the
    // transform has not changed.
    if (object.layer() != r.layer) {
      r.layer = object.layer();
      solver_->setShapeLayer(key, r.layer);
    }
    // The body's own write-back changes this object's version, so a version test here would find a
    // change after ordinary motion too. The body's `moved` flag is set only for moves that did not
    // come from the step.
    if (r.onBodyObject) {
      if (!bodies_[r.body].moved) continue;
    } else {
      const std::uint64_t version = object.transformVersion();
      if (version == r.seenVersion) continue;
      r.seenVersion = version;
    }
    const Vec3 scale = object.lossyScale();
    if (!(scale == r.scale)) {
      // Stored before shapePose below, which scales the collider's centre by r.scale.
      r.scale = scale;
      ShapeSetup size;
      r.collider->describe(scale, size);
      solver_->setShapeSize(key, size.radius, size.halfExtents);
    }
    const Pose pose = shapePose(r);
    if (!samePose(pose, r.pose)) {
      r.pose = pose;
      solver_->setShapePose(key, pose);
    }
  }
  changedShapes_.clear();
}

// Balls mostly share a parent, so its inverse transform is worked out once per run of them.
// Their records and objects lie apart in memory: the loop asks for the record some bodies
// ahead and for its object a few bodies ahead, so that it waits for memory once rather than
// per body.
void PhysicsWorld::writeBack(const std::vector<BodyMotion>& moved) {
  // An object's address is read from its record, so the record is asked for earlier. At i = 0 the
  // record of entry 24 is requested; at i = 12 it is read to request that entry's object, which is
  // used at i = 24.
  constexpr std::size_t kFetchRecordAhead = 24;
  constexpr std::size_t kFetchAhead = 12;
  const SceneObject* parent = nullptr;
  std::uint64_t parentVersion = 0;
  Mat4 toLocal;
  Quat unturn;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (i + kFetchRecordAhead < moved.size())
      __builtin_prefetch(&bodies_[moved[i + kFetchRecordAhead].body]);
    if (i + kFetchAhead < moved.size()) fetchObject(*bodies_[moved[i + kFetchAhead].body].object);
    const BodyMotion& m = moved[i];
    BodyRecord& r = bodies_[m.body];
    SceneObject& object = *r.object;
    if (const SceneObject* p = object.parent()) {
      const std::uint64_t version = p->transformVersion();
      // The same parent is not enough: it may have a body of its own, written earlier in this
      // loop, and its cached inverse would then be out of date.
      if (p != parent || version != parentVersion) {
        parent = p;
        parentVersion = version;
        toLocal = p->worldToLocal();
        unturn = p->rotation().inverse();
      }
      // Turns the solver's world pose into a local one. Under an unturned, unscaled parent at (10,
      // 0, 0), a body at (12, 1, 0) gets the local position (2, 1, 0).
      setPose(object, toLocal.transformPoint(m.pose.position), unturn * m.pose.rotation);
    } else {
      setPose(object, m.pose.position, m.pose.rotation);
    }
    // Read after the write, so that the next carryOverBodies does not take the step's own motion
    // for a teleport.
    r.seenVersion = object.transformVersion();
  }
}

// ---------------------------------------------------------------- bodies

void PhysicsWorld::addBody(RigidBody& body) {
  // Takes the key freed last before growing the records. The solver hears nothing until
  // enterPending, so settings changed before then go in with the body's setup.
  BodyKey key;
  if (!freeBodies_.empty()) {
    key = freeBodies_.back();
    freeBodies_.pop_back();
  } else {
    key = static_cast<BodyKey>(bodies_.size());
    bodies_.emplace_back();
  }
  BodyRecord& r = bodies_[key];
  r = BodyRecord{};
  r.body = &body;
  r.object = &body.object();
  r.dense = static_cast<std::uint32_t>(liveBodies_.size());
  liveBodies_.push_back(key);
  pendingBodies_.push_back(key);
  body.key_ = key;
  watchObject(key, kNoKey, *r.object);
}

void PhysicsWorld::removeBody(RigidBody& body) {
  const BodyKey key = body.key_;
  if (key == kNoKey) return;
  BodyRecord& r = bodies_[key];
  if (r.inSolver) {
    // Saved while the solver still knows the body, so that it enters again with the speed it had.
    body.velocity_ = solver_->velocity(key);
    body.angularVelocity_ = solver_->angularVelocity(key);
    body.sleeping_ = false;  // it enters again awake, wherever it is put
    // Its colliders stay in the simulation: they find another body, or stand static, at the
    // next step.
    for (ShapeKey s = r.firstShape; s != kNoKey;) {
      ShapeRecord& shape = shapes_[s];
      // Read before nextOnBody is cleared below, or the walk would end at the first shape.
      const ShapeKey next = shape.nextOnBody;
      // The solver wants a body's shapes gone before the body itself.
      solver_->removeShape(s);
      shape.inSolver = false;
      shape.body = kNoKey;
      shape.nextOnBody = kNoKey;
      pendingShapes_.push_back(s);
      s = next;
    }
    solver_->removeBody(key);
  }
  // The dense index and the object are read from the record, so both lists are left before it is
  // blanked. The key may still stand in the pending or changed lists; their readers skip it.
  dropDense(liveBodies_, r.dense, bodies_);
  unwatchBody(key);
  r = BodyRecord{};
  freeBodies_.push_back(key);
  body.key_ = kNoKey;
}

// Searches the object itself, then its ancestors, and accepts only bodies of this world that have
// entered the solver, since the key found is handed to the solver as the shape's body.
BodyKey PhysicsWorld::nearestBody(const SceneObject& object) const {
  for (const SceneObject* o = &object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      const auto* rb = dynamic_cast<const RigidBody*>(c.get());
      if (rb && rb->physics_ == this && bodyInSolver(rb->key_)) return rb->key_;
    }
  }
  return kNoKey;
}

// ---------------------------------------------------------------- the objects they are on

void PhysicsWorld::watchObject(BodyKey body, ShapeKey shape, const SceneObject& object) {
  // Entries are found by the object's address and hold the heads of two lists, one of bodies and
  // one of shapes; new keys go in front. An entry is erased when both lists are empty, so a later
  // object at the same address does not inherit old keys.
  OnObject& on = onObject_[&object];
  if (body != kNoKey) {
    bodies_[body].nextOnObject = on.body;
    on.body = body;
  }
  if (shape != kNoKey) {
    shapes_[shape].nextOnObject = on.shape;
    on.shape = shape;
  }
}

void PhysicsWorld::unwatchBody(BodyKey key) {
  auto on = onObject_.find(bodies_[key].object);
  unlinkOnObject(on->second.body, key, bodies_);
  if (on->second.body == kNoKey && on->second.shape == kNoKey) onObject_.erase(on);
}

void PhysicsWorld::unwatchShape(ShapeKey key) {
  auto on = onObject_.find(shapes_[key].object);
  unlinkOnObject(on->second.shape, key, shapes_);
  if (on->second.body == kNoKey && on->second.shape == kNoKey) onObject_.erase(on);
}

// ---------------------------------------------------------------- colliders

void PhysicsWorld::addCollider(Collider& collider) {
  ShapeKey key;
  if (!freeShapes_.empty()) {
    key = freeShapes_.back();
    freeShapes_.pop_back();
  } else {
    key = static_cast<ShapeKey>(shapes_.size());
    shapes_.emplace_back();
  }
  ShapeRecord& r = shapes_[key];
  r = ShapeRecord{};
  r.collider = &collider;
  r.object = &collider.object();
  r.dense = static_cast<std::uint32_t>(liveShapes_.size());
  liveShapes_.push_back(key);
  pendingShapes_.push_back(key);
  collider.key_ = key;
  watchObject(kNoKey, key, *r.object);
  // Uids rise and are not reused like keys, so a collider that comes back is told apart from its
  // earlier stay, and sorting by uid gives the order of entry.
  collider.uid_ = nextUid_++;
}

void PhysicsWorld::removeCollider(Collider& collider) {
  const ShapeKey key = collider.key_;
  if (key == kNoKey) return;
  // Must come before the record is blanked: takeFromSolver needs its body and list links.
  if (shapes_[key].inSolver) takeFromSolver(key);
  dropDense(liveShapes_, shapes_[key].dense, shapes_);
  unwatchShape(key);
  shapes_[key] = ShapeRecord{};
  freeShapes_.push_back(key);
  collider.key_ = kNoKey;
  collider.uid_ = 0;
}

void PhysicsWorld::addToSolver(ShapeKey key) {
  ShapeRecord& r = shapes_[key];
  SceneObject& object = *r.object;
  // The body, whether it shares the object, and the scale must be set before shapePose, which
  // reads them from the record.
  r.body = nearestBody(object);
  r.onBodyObject = r.body != kNoKey && bodies_[r.body].object == &object;
  r.scale = object.lossyScale();
  r.layer = object.layer();
  r.seenVersion = object.transformVersion();
  r.pose = shapePose(r);
  ShapeSetup setup;
  r.collider->describe(r.scale, setup);
  setup.pose = r.pose;
  setup.body = r.body;
  setup.layer = r.layer;
  setup.trigger = r.collider->trigger_;
  solver_->addShape(key, setup);
  r.inSolver = true;
  if (r.body != kNoKey) {
    r.nextOnBody = bodies_[r.body].firstShape;
    bodies_[r.body].firstShape = key;
  }
}

// The collider stays live and keeps its key. The caller then either queues it to enter again, as
// enterPending does, or frees the key, as removeCollider does.
void PhysicsWorld::takeFromSolver(ShapeKey key) {
  ShapeRecord& r = shapes_[key];
  solver_->removeShape(key);
  if (r.body != kNoKey) {
    ShapeKey* link = &bodies_[r.body].firstShape;
    while (*link != key)
      link = &shapes_[*link].nextOnBody;
    *link = r.nextOnBody;
  }
  r.inSolver = false;
  r.body = kNoKey;
  r.nextOnBody = kNoKey;
}

// The collider must have a key, as it is used as an index unchecked. The size is worked out with
// the scale last given to the solver; a newer scale of the object is left to carryOverShapes. The
// pose is compared too, so a changed centre also gets through.
void PhysicsWorld::colliderResized(Collider& collider) {
  ShapeRecord& r = shapes_[collider.key_];
  if (!r.inSolver) return;  // enters with its new size
  ShapeSetup size;
  collider.describe(r.scale, size);
  solver_->setShapeSize(collider.key_, size.radius, size.halfExtents);
  const Pose pose = shapePose(r);
  if (!samePose(pose, r.pose)) {
    r.pose = pose;
    solver_->setShapePose(collider.key_, pose);
  }
}

// Static shapes stand in the world; others relative to their body's object (whose pivot is the
// body's centre of mass).
Pose PhysicsWorld::shapePose(const ShapeRecord& r) const {
  const SceneObject& object = *r.object;
  const Vec3 centre = scaled(r.collider->center_, r.scale);
  // The object's frame is the body's frame, so there is no turn between them; only the scaled
  // centre remains. A centre of (0, 1, 0) at scale 2 gives (0, 2, 0).
  if (r.onBodyObject) return {centre, Quat{}};
  const Quat turn = object.rotation();
  const Vec3 at = object.position() + turn * centre;
  if (r.body == kNoKey) return {at, turn};
  const SceneObject& bodyObject = *bodies_[r.body].object;
  const Quat unturn = bodyObject.rotation().inverse();
  // Undoes the body's position and turn but not its scale, as solver bodies have none. With an
  // unturned body at (5, 0, 0) and a shape centre at (5, 3, 0) in the world, the result is (0, 3,
  // 0).
  return {unturn * (at - bodyObject.position()), unturn * turn};
}

RigidBody* PhysicsWorld::attachedBody(const Collider& collider) const {
  const ShapeRecord& r = shapes_[collider.key_];
  if (r.inSolver) return r.body == kNoKey ? nullptr : bodies_[r.body].body;
  // Not in the solver until the next step: the body it is going to move with.
  for (const SceneObject* o = r.object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      auto* rb = dynamic_cast<RigidBody*>(c.get());
      // Unlike nearestBody, this accepts a body still waiting to enter: bodies enter before
      // colliders, so it will be in the solver when this collider looks for one.
      if (rb && rb->physics_ == this && rb->key_ != kNoKey) return rb;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- queries

void PhysicsWorld::overlapBox(Vec3 center, Vec3 halfExtents, std::uint32_t layerMask,
                              std::vector<Collider*>& out, TriggerQuery triggers) {
  // Brings the solver up to date first, so the query sees components enabled and objects moved
  // since the last step. A kinematic body already in the solver is still found at its old place,
  // as it travels in the step.
  enterPending();
  carryOverMoves(false);
  // The solver appends its results, so keys of an earlier query must go first.
  queryKeys_.clear();
  solver_->overlapBox(center, halfExtents, layerMask, queryKeys_);
  collect(out, triggers);
}

void PhysicsWorld::overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                                 std::vector<Collider*>& out, TriggerQuery triggers) {
  enterPending();
  carryOverMoves(false);
  queryKeys_.clear();
  solver_->overlapSphere(center, radius, layerMask, queryKeys_);
  collect(out, triggers);
}

// Replaces what `out` held. The solver gives its keys in no set order; sorting by uid makes the
// result the same whichever order it used.
void PhysicsWorld::collect(std::vector<Collider*>& out, TriggerQuery triggers) {
  out.clear();
  for (ShapeKey key : queryKeys_) {
    Collider* c = shapes_[key].collider;
    if (triggers == TriggerQuery::Ignore && c->trigger_) continue;
    out.push_back(c);
  }
  std::sort(out.begin(), out.end(),
            [](const Collider* a, const Collider* b) { return a->uid_ < b->uid_; });
}

}  // namespace cf
