/*
 * Keeps the bodies and shapes of the ball world, applies outside changes to them between steps and
 * answers overlap queries. Callers hold stable keys; behind them, body data and shape records sit
 * in packed arrays where removal moves the last entry into the hole, so stored dense indices are
 * repaired straight after. An edit usually runs in a fixed order: note the neighbours at the old
 * place, change the shape or body, refresh the copied facts and records, then wake the body. Facts
 * and records are copies, so a change to a source field needs its sync call.
 */
#include "platform/physics/ball_backend.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/ball_tuning.h"
#include "platform/physics/ball_world.h"

namespace cf {
namespace ball_solver {

using namespace ball_tuning;

BallBackend::BallBackend() {
  // All bits set lets each layer collide with all layers until a matrix is given.
  std::fill(std::begin(collides_), std::end(collides_), ~0u);
  // The first dense slot is the world's. It has no key and is kinematic, so the setters' and
  // wake()'s kinematic tests pass it over.
  dense_.add(kNoKey);
  dense_.locks[kWorld] = AxisLock::All;
  dense_.flags[kWorld] = kKinematic;
}

// The arrays grow together, so one index is valid in all of them. A new body starts as a group of
// its own.
std::uint32_t BallBackend::DenseBodies::add(BodyKey body) {
  const std::uint32_t d = size();
  forEachArray([](auto& facts) { facts.emplace_back(); });
  key[d] = body;
  group[d] = d;
  return d;
}

// Fills the hole with the last body and returns that body's key, so the caller can repoint it.
// With 5 entries, removing 2 moves entry 4 there and returns its key; removing 4 moves nothing and
// returns kNoKey.
BodyKey BallBackend::DenseBodies::remove(std::uint32_t d) {
  const bool last = d + 1 == size();
  forEachArray([d](auto& facts) {
    facts[d] = facts.back();
    facts.pop_back();
  });
  return last ? kNoKey : key[d];
}

// ---------------------------------------------------------------- world

void BallBackend::setGravity(Vec3 g) {
  gravity_ = g;
  wakeAll();
}

void BallBackend::setLayerMatrix(const std::uint32_t (&collides)[kLayerCount]) {
  std::copy(std::begin(collides), std::end(collides), std::begin(collides_));
  wakeAll();
}

void BallBackend::wakeAll() {
  // Starts at 1 to leave out the world's slot.
  for (std::uint32_t d = 1; d < dense_.size(); ++d)
    wake(d);
}

void BallBackend::wake(std::uint32_t d) {
  if (d == kWorld || (dense_.flags[d] & kKinematic)) return;
  // kWoken goes too, or a body that falls asleep again could not be queued by wakeSoon().
  dense_.flags[d] &= static_cast<std::uint8_t>(~(kSleeping | kWoken));
  dense_.idle[d] = 0;
}

// A wake found while contacts are made: once the first pass is over, the body joins this
// step (joinWoken), with everything asleep that it touches.
void BallBackend::wakeSoon(std::uint32_t d) {
  // kWoken keeps a body from being queued twice; kSleeping stays set for now.
  if (d == kWorld || !(dense_.flags[d] & kSleeping) || (dense_.flags[d] & kWoken)) return;
  dense_.flags[d] |= kWoken;
  woken_.push_back(d);
}

// ---------------------------------------------------------------- bodies

void BallBackend::addBody(BodyKey key, const BodySetup& setup) {
  if (key >= bodies_.size()) bodies_.resize(key + 1);
  Body& b = bodies_[key];
  b = Body{};
  // The floor keeps applyMass() from dividing by zero for a massless body.
  b.mass = std::max(setup.mass, 1e-6f);
  b.drag = setup.drag;
  b.angularDrag = setup.angularDrag;
  b.locks = setup.locks;
  b.kinematic = setup.kinematic;
  const std::uint32_t d = dense_.add(key);
  b.dense = d;
  dense_.position[d] = setup.pose.position;
  dense_.rotation[d] = setup.pose.rotation;
  if (!setup.kinematic) {
    dense_.velocity[d] = setup.velocity;
    dense_.angular[d] = setup.angularVelocity;
    dense_.force[d] = setup.pendingForce;
  }
  dense_.mass[d] = b.mass;
  dense_.locks[d] = setup.locks;
  std::uint8_t flags = setup.kinematic ? kKinematic : 0;
  if (!setup.kinematic && setup.sleeping) flags |= kSleeping;
  dense_.flags[d] = flags;
  // Needs b.dense and the dense pose set above, as does captureLocks().
  applyMass(key);
  captureLocks(key);
}

void BallBackend::removeBody(BodyKey key) {
  Body& b = bodies_[key];
  // Shapes go first, while b.dense is still valid: removeShape() updates the body's mass and wakes
  // it through that index.
  while (b.firstShape != kNoKey)
    removeShape(b.firstShape);
  const BodyKey moved = dense_.remove(b.dense);
  if (moved != kNoKey) {
    // The body moved into the hole still has its old index here; its shape records are refreshed
    // only after the correction.
    bodies_[moved].dense = b.dense;
    refreshRecords(bodies_[moved]);
  }
  b.dense = 0;
}

void BallBackend::teleportBody(BodyKey key, const Pose& pose) {
  Body& b = bodies_[key];
  const std::uint32_t d = b.dense;
  // Must run before the pose changes, because the wake boxes are taken from where the shapes stand
  // now.
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
    if (!shapes_[s].trigger) wakeAround(shapes_[s]);
  }
  dense_.position[d] = pose.position;
  dense_.rotation[d] = pose.rotation;
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
    worldPose(shapes_[s]);
  // Locked axes hold the position captured here, so without this they would still refer to the old
  // place.
  captureLocks(key);
  wake(d);
}

// Only stores the target: bodyPose() is unchanged by this call, and a second call replaces the
// first target.
void BallBackend::moveKinematic(BodyKey key, const Pose& pose) {
  Body& b = bodies_[key];
  b.hasTarget = true;
  b.target = pose;
}

Pose BallBackend::bodyPose(BodyKey key) const {
  const std::uint32_t d = bodies_[key].dense;
  return {dense_.position[d], dense_.rotation[d]};
}

Vec3 BallBackend::velocity(BodyKey key) const {
  return dense_.velocity[bodies_[key].dense];
}

void BallBackend::setVelocity(BodyKey key, Vec3 v) {
  const std::uint32_t d = bodies_[key].dense;
  if (dense_.flags[d] & kKinematic) return;
  dense_.velocity[d] = v;
  wake(d);
}

Vec3 BallBackend::angularVelocity(BodyKey key) const {
  return dense_.angular[bodies_[key].dense];
}

void BallBackend::setAngularVelocity(BodyKey key, Vec3 w) {
  const std::uint32_t d = bodies_[key].dense;
  if (dense_.flags[d] & kKinematic) return;
  dense_.angular[d] = w;
  wake(d);
}

void BallBackend::addForce(BodyKey key, Vec3 f) {
  const std::uint32_t d = bodies_[key].dense;
  if (dense_.flags[d] & kKinematic) return;
  // Forces add up: two calls with (0, 10, 0) on a body with none pending leave (0, 20, 0).
  dense_.force[d] += f;
  wake(d);
}

void BallBackend::setMass(BodyKey key, float mass) {
  bodies_[key].mass = std::max(mass, 1e-6f);
  applyMass(key);
}

void BallBackend::setDrag(BodyKey key, float drag, float angularDrag) {
  bodies_[key].drag = std::max(drag, 0.0f);
  bodies_[key].angularDrag = std::max(angularDrag, 0.0f);
  syncFacts(key);
}

void BallBackend::setKinematic(BodyKey key, bool kinematic) {
  Body& b = bodies_[key];
  const std::uint32_t d = b.dense;
  b.kinematic = kinematic;
  b.hasTarget = false;
  dense_.velocity[d] = {};
  dense_.angular[d] = {};
  dense_.force[d] = {};
  // Replaces all flags, so sleep and pending wakes are dropped too. A released body gets kLetGo,
  // which batchBallContacts() reads to mark its deep contacts as placed. Passing false for a body
  // that is already dynamic also stops it and marks it.
  dense_.flags[d] = kinematic ? kKinematic : kLetGo;
  anyLetGo_ = anyLetGo_ || !kinematic;
  dense_.idle[d] = 0;
}

void BallBackend::setLocks(BodyKey key, AxisLock locks) {
  bodies_[key].locks = locks;
  dense_.locks[bodies_[key].dense] = locks;
  captureLocks(key);
  wake(bodies_[key].dense);
}

void BallBackend::captureLocks(BodyKey key) {
  bodies_[key].lockedAt = dense_.position[bodies_[key].dense];
  syncFacts(key);
}

// Copies what the dense side needs from Body. soleBall is set only for a body with exactly one
// shape, a sphere at the body's origin; a sphere offset by (0, 0.1, 0) gives kNoRecord. As it is
// an index into the records, it must be synced again whenever that shape's record moves.
void BallBackend::syncFacts(BodyKey key) {
  const Body& b = bodies_[key];
  std::uint32_t soleBall = kNoRecord;
  if (b.firstShape != kNoKey) {
    const Shape& s = shapes_[b.firstShape];
    if (s.nextOnBody == kNoKey && s.kind == ShapeKind::Sphere && s.local.position == Vec3{})
      soleBall = s.dense;
  }
  dense_.facts[b.dense] = {b.inverseInertia, b.drag,     b.angularDrag,
                           b.firstShape,     b.lockedAt, soleBall};
}

bool BallBackend::sleeping(BodyKey key) const {
  // A body queued by wakeSoon() still counts as asleep, and a kinematic one never does.
  return (dense_.flags[bodies_[key].dense] & (kSleeping | kKinematic)) == kSleeping;
}

void BallBackend::setSleeping(BodyKey key, bool sleeping) {
  const std::uint32_t d = bodies_[key].dense;
  if (dense_.flags[d] & kKinematic) return;
  if (sleeping) {
    // Motion is cleared, but a pending force is kept.
    dense_.velocity[d] = {};
    dense_.angular[d] = {};
    dense_.flags[d] = static_cast<std::uint8_t>((dense_.flags[d] | kSleeping) & ~kWoken);
  } else {
    wake(d);
  }
}

// The inertia follows the body's first solid shape, or a 1 m ball when it has none.
void BallBackend::applyMass(BodyKey key) {
  Body& b = bodies_[key];
  dense_.mass[b.dense] = b.mass;
  const Shape* solid = nullptr;
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
    if (!shapes_[s].trigger) {
      solid = &shapes_[s];
      break;
    }
  }
  if (solid && solid->kind == ShapeKind::Box) {
    const Vec3 l = solid->half * 2;
    const float x = std::max(l.x, kMinSize), y = std::max(l.y, kMinSize),
                z = std::max(l.z, kMinSize);
    // Solid box inertia, m/12 times the sum of the other two sides squared. Mass 12 and half
    // extents (0.5, 1, 1.5) give sides 1, 2, 3 and k = 1, so the inverses are 1/13, 1/10 and 1/5.
    const float k = b.mass / 12;
    b.inverseInertia = {1 / (k * (y * y + z * z)), 1 / (k * (x * x + z * z)),
                        1 / (k * (x * x + y * y))};
  } else {
    const float r = solid ? std::max(solid->radius, kMinSize) : 0.5f;
    // Solid ball inertia, 2/5 m r²: mass 1 and radius 0.5 give 0.1, so the inverse is 10 on each
    // axis.
    const float i = 0.4f * b.mass * r * r;
    b.inverseInertia = {1 / i, 1 / i, 1 / i};
  }
  syncFacts(key);
  refreshRecords(b);
}

// ---------------------------------------------------------------- shapes

void BallBackend::addShape(ShapeKey key, const ShapeSetup& setup) {
  if (key >= shapes_.size()) shapes_.resize(key + 1);
  Shape& s = shapes_[key];
  s = Shape{};
  s.live = true;
  s.kind = setup.kind;
  s.trigger = setup.trigger;
  s.layer = static_cast<std::uint8_t>(setup.layer);
  s.radius = std::max(setup.radius, kMinSize);
  s.half = setup.halfExtents;
  s.local = setup.pose;
  s.body = setup.body;
  // One index serves both liveShapes_ and records_, so the two must grow and shrink together.
  s.dense = static_cast<std::uint32_t>(liveShapes_.size());
  liveShapes_.push_back(key);
  records_.emplace_back();
  if (s.body != kNoKey) {
    // Appended, so the body's first solid shape (its inertia) stays the same.
    ShapeKey* link = &bodies_[s.body].firstShape;
    while (*link != kNoKey)
      link = &shapes_[*link].nextOnBody;
    *link = key;
    // The body must already exist. This refreshes its records before the new shape has a world
    // pose, so the refresh at the end is still needed.
    applyMass(s.body);
  }
  worldPose(s);
  refreshRecord(s);
}

void BallBackend::removeShape(ShapeKey key) {
  Shape& s = shapes_[key];
  if (!s.trigger) wakeAround(s);
  if (s.body != kNoKey) {
    Body& b = bodies_[s.body];
    ShapeKey* link = &b.firstShape;
    // Relies on the shape being in its body's list; the walk has no end check.
    while (*link != key)
      link = &shapes_[*link].nextOnBody;
    *link = s.nextOnBody;
    // The removed shape may have been the one that set the inertia.
    applyMass(s.body);
    wake(b.dense);
  }
  if (s.moved) std::erase(movedStatics_, key);
  const ShapeKey last = liveShapes_.back();
  // The last shape fills the hole in both arrays. If its body has a soleBall index, that is now
  // stale, hence the sync after the reset.
  liveShapes_[s.dense] = last;
  records_[s.dense] = records_.back();
  shapes_[last].dense = s.dense;
  liveShapes_.pop_back();
  records_.pop_back();
  s = Shape{};
  if (shapes_[last].body != kNoKey) syncFacts(shapes_[last].body);
}

void BallBackend::setShapePose(ShapeKey key, const Pose& pose) {
  Shape& s = shapes_[key];
  if (s.body == kNoKey && !s.trigger) wakeAround(s);
  s.local = pose;
  worldPose(s);
  refreshRecord(s);
  // The local position decides whether the body still counts as a sole centred ball.
  if (s.body != kNoKey) syncFacts(s.body);
  // The flag keeps a shape listed once however often it is moved, and tells removeShape() to take
  // it off the list.
  if (s.body == kNoKey && !s.moved) {
    s.moved = true;
    movedStatics_.push_back(key);
  }
}

void BallBackend::setShapeSize(ShapeKey key, float radius, Vec3 halfExtents) {
  Shape& s = shapes_[key];
  if (!s.trigger) wakeAround(s);
  s.radius = std::max(radius, kMinSize);
  s.half = halfExtents;
  worldPose(s);
  refreshRecord(s);
  if (s.body != kNoKey) {
    // Inertia depends on size, so it is worked out again before the body wakes.
    applyMass(s.body);
    wake(bodies_[s.body].dense);
  }
}

void BallBackend::setShapeLayer(ShapeKey key, int layer) {
  Shape& s = shapes_[key];
  if (!s.trigger) wakeAround(s);
  s.layer = static_cast<std::uint8_t>(layer);
  refreshRecord(s);
  if (s.body != kNoKey) wake(bodies_[s.body].dense);
}

// Whatever rests against the shape where it stands now must fall or roll again.
void BallBackend::wakeAround(const Shape& s) {
  // Only records the region; no body is woken here.
  wakeBoxes_.push_back(shapes::grown(boundsOf(s), kWakeMargin));
}

// ---------------------------------------------------------------- queries

void BallBackend::overlapBox(Vec3 c, Vec3 h, std::uint32_t layerMask, std::vector<ShapeKey>& out) {
  const shapes::Box box = shapes::makeBox({c, Quat{}}, h);
  // Tests each live shape, triggers included, and appends to `out` without clearing it.
  for (ShapeKey key : liveShapes_) {
    const Shape& s = shapes_[key];
    if ((layerMask & layerBit(s.layer)) && queryHits(s, &box, c, 0)) out.push_back(key);
  }
}

void BallBackend::overlapSphere(Vec3 c, float radius, std::uint32_t layerMask,
                                std::vector<ShapeKey>& out) {
  radius = std::max(radius, kMinSize);
  for (ShapeKey key : liveShapes_) {
    const Shape& s = shapes_[key];
    if ((layerMask & layerBit(s.layer)) && queryHits(s, nullptr, c, radius)) out.push_back(key);
  }
}

// A null `box` means a sphere query, and only then does `radius` count. The bounds test rejects
// distant shapes before the exact test for the pair of kinds.
bool BallBackend::queryHits(const Shape& s, const shapes::Box* box, Vec3 centre,
                            float radius) const {
  const Bounds reach = box ? shapes::boxBounds(*box) : shapes::sphereBounds(centre, radius);
  if (!shapes::boundsOverlap(reach, boundsOf(s))) return false;
  if (s.kind == ShapeKind::Sphere) {
    return box ? shapes::boxOverlapsSphere(*box, centreOf(s), s.radius)
               : shapes::spheresOverlap(centre, radius, centreOf(s), s.radius);
  }
  const shapes::Box other = boxOf(s);
  return box ? shapes::boxesOverlap(*box, other) : shapes::boxOverlapsSphere(other, centre, radius);
}

}  // namespace ball_solver

std::unique_ptr<PhysicsBackend> makeBallBackend() {
  return std::make_unique<ball_solver::BallBackend>();
}

}  // namespace cf
