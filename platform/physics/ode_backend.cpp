/*
 * Runs the game's rigid bodies in an ODE world, addressed by the caller's body and shape keys.
 * Calls between steps change ODE state directly or leave notes for the next step: kinematic
 * targets, moved static shapes, and waker boxes where a support may have gone. step() turns
 * targets into velocities, runs one collision pass whose pair callback records trigger overlaps
 * and creates contact joints, solves, then restores locked axes and reports awake dynamic bodies.
 * Overlap queries reuse the same space with two probe shapes. A body must be added before its
 * shapes, and removing it removes them too.
 */
#include "platform/physics/ode_backend.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/physics/ode_tuning.h"

namespace cf {
namespace {

// ODE can be built with float or double reals. The poses kept here are meant to be finer than the
// game's floats, which is what teleportBody preserves.
static_assert(sizeof(dReal) == sizeof(double), "the game runs ODE in double precision");

// Collision bits: static shapes never test against each other; wakers only against bodies.
constexpr unsigned long kStaticBits = 1;
// ODE tests a pair when either side's category bits meet the other's collide bits. Static on
// static gives 1 & 2 = 0 and is skipped; waker on body gives 2 & 2 and is tested.
constexpr unsigned long kBodyBits = 2;
constexpr unsigned long kWakerBits = 4;
// Geom data holds the shape key; wakers carry this tag instead.
constexpr std::uintptr_t kWakerTag = std::uintptr_t{1} << 31;
// Wakers reach a little past the shape they stand for, to catch bodies resting on it.
constexpr double kWakerMargin = 0.05;
// Floor for radii and full box edges: a box with a half extent of 0 gets an edge of 1e-4, so its
// volume and inertia stay above zero.
constexpr double kMinSize = 1e-4;
// m/s: a kinematic body whose object moved faster than this jumps there instead of sweeping
// through everything on the way.
constexpr double kJumpSpeed = 50;

// Each backend calls this, but only the first call in the process initialises ODE. The matching
// close runs at process exit, not when a backend is destroyed.
void initOdeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    dInitODE2(0);
    std::atexit([] { dCloseODE(); });
  });
}

// ODE keeps w first, while the game's Quat lists it last, so both conversions reorder the
// components.
void toOde(Quat q, dQuaternion out) {
  out[0] = q.w;
  out[1] = q.x;
  out[2] = q.y;
  out[3] = q.z;
}

Quat fromOde(const dReal* q) {
  return {static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]),
          static_cast<float>(q[0])};
}

Vec3 fromOde3(const dReal* v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Within a few float roundings of a double value.
bool nearlyEqual(float a, dReal b) {
  // The tolerance is absolute below 1 and relative above it: 4e-7 for values near zero, 4e-5 for a
  // coordinate of 100.
  return std::fabs(a - b) <= 4e-7 * std::max<dReal>(1, std::fabs(b));
}
bool nearlyEqual(Vec3 a, const dReal* b) {
  return nearlyEqual(a.x, b[0]) && nearlyEqual(a.y, b[1]) && nearlyEqual(a.z, b[2]);
}
// A quaternion and its negation are the same rotation but compare as different here. teleportBody
// then just rewrites the rotation from the floats.
bool nearlyEqual(Quat a, const dReal* b) {
  return nearlyEqual(a.w, b[0]) && nearlyEqual(a.x, b[1]) && nearlyEqual(a.y, b[2]) &&
         nearlyEqual(a.z, b[3]);
}

std::uintptr_t geomTag(dGeomID g) {
  return reinterpret_cast<std::uintptr_t>(dGeomGetData(g));
}

// Bodies and shapes live in vectors indexed by key, which may reallocate when something is added.
// Links between them are therefore keys or ODE ids, not pointers to elements.
class OdeBackend final : public PhysicsBackend {
 public:
  explicit OdeBackend(OdeBroadPhase broadPhase);
  ~OdeBackend() override;
  const char* name() const override { return "ode"; }
  OdeBackend(const OdeBackend&) = delete;
  OdeBackend& operator=(const OdeBackend&) = delete;

  void setGravity(Vec3 gravity) override;
  void setLayerMatrix(const std::uint32_t (&collides)[kLayerCount]) override;
  void step(float dt, StepReport& report) override;

  void addBody(BodyKey key, const BodySetup& setup) override;
  void removeBody(BodyKey key) override;
  void teleportBody(BodyKey key, const Pose& pose) override;
  void moveKinematic(BodyKey key, const Pose& pose) override;
  Pose bodyPose(BodyKey key) const override;
  Vec3 velocity(BodyKey key) const override;
  void setVelocity(BodyKey key, Vec3 velocity) override;
  Vec3 angularVelocity(BodyKey key) const override;
  void setAngularVelocity(BodyKey key, Vec3 velocity) override;
  void addForce(BodyKey key, Vec3 force) override;
  void setMass(BodyKey key, float mass) override;
  void setDrag(BodyKey key, float drag, float angularDrag) override;
  void setKinematic(BodyKey key, bool kinematic) override;
  void setLocks(BodyKey key, AxisLock locks) override;
  bool sleeping(BodyKey key) const override;
  void setSleeping(BodyKey key, bool sleeping) override;

  void addShape(ShapeKey key, const ShapeSetup& setup) override;
  void removeShape(ShapeKey key) override;
  void setShapePose(ShapeKey key, const Pose& pose) override;
  void setShapeSize(ShapeKey key, float radius, Vec3 halfExtents) override;
  void setShapeLayer(ShapeKey key, int layer) override;

  void overlapBox(Vec3 center, Vec3 halfExtents, std::uint32_t layerMask,
                  std::vector<ShapeKey>& out) override;
  void overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                     std::vector<ShapeKey>& out) override;

 private:
  // A slot outlives its body: removeBody only nulls the id, and addBody resets the whole slot when
  // the key is used again.
  struct Body {
    dBodyID id = nullptr;
    std::uint32_t dense = 0;  // index in liveBodies_
    // Head of a singly linked list that runs through Shape::nextOnBody in the order shapes were
    // added; kNoKey ends it.
    ShapeKey firstShape = kNoKey;
    // The requested values are kept because ODE's mass is derived again when shapes change, and
    // its damping when the step size changes.
    float mass = 1, drag = 0, angularDrag = 0;
    AxisLock locks = AxisLock::None;
    bool kinematic = false;
    bool hasTarget = false;              // kinematic: moved since the last step
    std::uint64_t touchedSleeperAt = 0;  // the collision pass in which it touched a sleeper
    dVector3 lockedAt{};                 // held values of locked position components
    // The orientation the current step started from, from which holdLocks redoes the turn. step()
    // refreshes it only for bodies with a rotation lock.
    dQuaternion rotationBefore{1, 0, 0, 0};
    // The target fields mean something only while hasTarget is set.
    dVector3 targetPosition{};
    dQuaternion targetRotation{1, 0, 0, 0};
  };
  // What the pair callback reads is kept here, so that it does not reach into the bodies.
  struct Shape {
    dGeomID geom = nullptr;
    // Copy of the owning body's ODE id; null for a static shape.
    dBodyID bodyId = nullptr;
    BodyKey body = kNoKey;
    ShapeKey nextOnBody = kNoKey;
    ShapeKind kind = ShapeKind::Sphere;
    std::uint8_t layer = 0;
    bool trigger = false;
    bool dynamic = false;  // on a body that is not kinematic
    bool pushing = false;  // on a kinematic body moving in this step
    bool moved = false;    // static: moved by the game since the last step
    // The radius is stored already raised to kMinSize. The half extents are stored as given and
    // clamped wherever they are used.
    float radius = 0;
    Vec3 halfExtents;
  };

  static void pairCallback(void* self, dGeomID a, dGeomID b) {
    static_cast<OdeBackend*>(self)->onPair(a, b);
  }
  static void queryCallback(void* self, dGeomID a, dGeomID b) {
    static_cast<OdeBackend*>(self)->onQueryPair(a, b);
  }
  void onPair(dGeomID a, dGeomID b);
  void onQueryPair(dGeomID a, dGeomID b);
  void runQuery(dGeomID query, std::uint32_t layerMask, std::vector<ShapeKey>& out);

  void applyMass(Body& body);
  void applyDrag(Body& body);
  void captureLocks(Body& body);
  void holdLocks(Body& body, dReal dt);
  void wakeAround(dGeomID geom);
  /// A body leaving its place only matters to sleepers: itself, or those it touched.
  bool mayHoldUpSleepers(const Body& body) const;
  void wakeAll();
  void detachFromBody(ShapeKey key, Shape& shape);

  dWorldID world_ = nullptr;
  dSpaceID space_ = nullptr;
  // Filled by onPair, consumed by the solver and emptied at the end of the same step.
  dJointGroupID contactJoints_ = nullptr;
  dGeomID queryBox_ = nullptr;
  dGeomID querySphere_ = nullptr;
  dSurfaceParameters surface_{};
  // Row per layer, one bit per other layer.
  std::uint32_t collides_[kLayerCount];
  dReal stepSize_ = 0.02;  // drag scales are per step
  // Starts at 1 while Body::touchedSleeperAt starts at 0, so a fresh body does not look as if it
  // had just touched a sleeper.
  std::uint64_t collisionPass_ = 1;

  std::vector<Body> bodies_;  // by key
  std::vector<BodyKey> liveBodies_;
  std::vector<Shape> shapes_;  // by key
  // Exactly the shapes whose moved flag is set, so step() can clear the flags without scanning all
  // shapes.
  std::vector<ShapeKey> movedStatics_;
  std::vector<ShapeKey> pushingShapes_;
  // These boxes sit in space_ from the change that left them until the next collision pass has
  // run.
  std::vector<dGeomID> wakers_;

  // Valid during step() and during a query.
  StepReport* report_ = nullptr;
  dGeomID queryGeom_ = nullptr;
  std::uint32_t queryMask_ = 0;
  std::vector<ShapeKey>* queryOut_ = nullptr;
};

OdeBackend::OdeBackend(OdeBroadPhase broadPhase) {
  initOdeOnce();
  world_ = dWorldCreate();
  dWorldSetGravity(world_, 0, -9.81, 0);
  dWorldSetQuickStepNumIterations(world_, ode_tuning::kIterations);
  dWorldSetContactMaxCorrectingVel(world_, ode_tuning::kMaxCorrectingVelocity);
  dWorldSetContactSurfaceLayer(world_, ode_tuning::kSurfaceLayer);
  // The auto-disable settings are world defaults that ODE copies into each body at creation, so
  // they must be set before bodies are added.
  dWorldSetAutoDisableFlag(world_, 1);
  dWorldSetAutoDisableLinearThreshold(world_, ode_tuning::kSleepLinearSpeedSq);
  dWorldSetAutoDisableAngularThreshold(world_, ode_tuning::kSleepAngularSpeedSq);
  dWorldSetAutoDisableSteps(world_, ode_tuning::kSleepIdleSteps);
  // With no idle time required, the count of idle steps alone decides when a body falls asleep.
  dWorldSetAutoDisableTime(world_, 0);
  dWorldSetAutoDisableAverageSamplesCount(world_, 1);
  // Drag is set per body and must act at any speed.
  dWorldSetLinearDampingThreshold(world_, 0);
  dWorldSetAngularDampingThreshold(world_, 0);

  if (broadPhase == OdeBroadPhase::SweepAndPrune) {
    space_ = dSweepAndPruneSpaceCreate(nullptr, dSAP_AXES_YXZ);
  } else {
    space_ = dHashSpaceCreate(nullptr);
    // ODE's hash space uses cell sizes that are powers of two, from 2^min to 2^max.
    dHashSpaceSetLevels(space_, ode_tuning::kHashMinLevel, ode_tuning::kHashMaxLevel);
  }
  contactJoints_ = dJointGroupCreate(0);

  // The probes belong to no space, so the collision pass in step() never meets them. Their unit
  // sizes are placeholders that each query overwrites.
  queryBox_ = dCreateBox(nullptr, 1, 1, 1);
  querySphere_ = dCreateSphere(nullptr, 1);
  // With this mode ODE limits friction by mu times the normal force; without it, mu would be a
  // fixed force limit regardless of load.
  surface_.mode = dContactApprox1;
  surface_.mu = ode_tuning::kFriction;
  // Until a matrix is set, every layer collides with every other.
  std::fill(std::begin(collides_), std::end(collides_), ~0u);
}

OdeBackend::~OdeBackend() {
  for (dGeomID w : wakers_)
    dGeomDestroy(w);
  dJointGroupDestroy(contactJoints_);
  // The probes are in no space, so destroying space_ would not free them.
  dGeomDestroy(queryBox_);
  dGeomDestroy(querySphere_);
  dSpaceDestroy(space_);  // with the shapes in it
  dWorldDestroy(world_);  // with the bodies
}

// ---------------------------------------------------------------- world

void OdeBackend::setGravity(Vec3 g) {
  dWorldSetGravity(world_, g.x, g.y, g.z);
  // ODE applies no gravity to disabled bodies, so sleepers would keep hanging where they are under
  // the new gravity.
  wakeAll();
}

void OdeBackend::setLayerMatrix(const std::uint32_t (&collides)[kLayerCount]) {
  std::copy(std::begin(collides), std::end(collides), std::begin(collides_));
  // A sleeper may rest on a layer it no longer collides with, and only an awake body would start
  // to fall.
  wakeAll();
}

void OdeBackend::wakeAll() {
  for (BodyKey key : liveBodies_) {
    // Kinematic bodies are left alone: step() enables them when they have a target and disables
    // them when they stand still.
    if (!bodies_[key].kinematic) dBodyEnable(bodies_[key].id);
  }
}

// dt must be above zero, since target velocities are found by dividing by it. The report is
// cleared first, so it holds this step's results only.
void OdeBackend::step(float dtSeconds, StepReport& report) {
  const dReal dt = dtSeconds;
  report.overlaps.clear();
  report.moved.clear();
  report.contacts = 0;
  report.awakeBodies = 0;
  report_ = &report;
  // Damping scales depend on dt, so a new step length means recomputing them for every live body.
  if (dt != stepSize_) {
    stepSize_ = dt;
    for (BodyKey key : liveBodies_)
      applyDrag(bodies_[key]);
  }

  // Kinematic bodies get the velocity that reaches their target in this step, so contacts
  // push dynamic bodies out of their way; locked axes start the step at rest.
  for (BodyKey key : liveBodies_) {
    Body& b = bodies_[key];
    if (b.kinematic) {
      // Without a new target the velocity from the last move must be cleared, or the body would
      // keep drifting.
      if (!b.hasTarget) {
        dBodySetLinearVel(b.id, 0, 0, 0);
        dBodySetAngularVel(b.id, 0, 0, 0);
        dBodyDisable(b.id);  // nothing to integrate
        continue;
      }
      const dReal* p = dBodyGetPosition(b.id);
      // Distance to the target, compared squared below to avoid a root. With dt = 0.02 the limit
      // is 50 * 0.02 = 1 m: a move of 0.9 m is swept, one of 1.1 m jumps.
      const dReal d[3] = {b.targetPosition[0] - p[0], b.targetPosition[1] - p[1],
                          b.targetPosition[2] - p[2]};
      if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > kJumpSpeed * kJumpSpeed * dt * dt) {
        // Game code put it somewhere else (a reset), rather than moving it along.
        dBodySetPosition(b.id, b.targetPosition[0], b.targetPosition[1], b.targetPosition[2]);
        dBodySetQuaternion(b.id, b.targetRotation);
        dBodySetLinearVel(b.id, 0, 0, 0);
        dBodySetAngularVel(b.id, 0, 0, 0);
        dBodyDisable(b.id);
        // The jump is complete, so the loop after the solver must not treat this body as still on
        // its way.
        b.hasTarget = false;
        continue;
      }
      // For example, a target 0.1 m away with dt = 0.02 gives 5 m/s, which is also the speed that
      // contacts pass on.
      dBodySetLinearVel(b.id, d[0] / dt, d[1] / dt, d[2] / dt);
      for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
        // Makes onPair attach contacts to this body rather than to the static world, so that its
        // velocity pushes what it touches.
        shapes_[s].pushing = true;
        pushingShapes_.push_back(s);
      }
      // The turn from the current to the target rotation, as an angular velocity.
      const dReal* q = dBodyGetQuaternion(b.id);
      // For a unit quaternion the conjugate is the inverse, so target times inverse is the turn
      // still to be made.
      dQuaternion inverse = {q[0], -q[1], -q[2], -q[3]};
      dQuaternion turn;
      dQMultiply0(turn, b.targetRotation, inverse);
      // Both signs describe the same rotation, but a negative w means the long way round: a turn
      // of 358 degrees becomes one of 2 degrees the other way.
      if (turn[0] < 0) {
        for (dReal& c : turn)
          c = -c;
      }
      // The vector part has the length of the sine of half the angle; dividing by it gives the
      // unit axis.
      const dReal s = std::sqrt(turn[1] * turn[1] + turn[2] * turn[2] + turn[3] * turn[3]);
      // With almost no turn there is no usable axis, and the division below would blow up.
      if (s < 1e-12) {
        dBodySetAngularVel(b.id, 0, 0, 0);
      } else {
        // Angle over time, with the division by s folded in. A quarter turn has s = w = 0.7071, so
        // the angle is 1.5708 and at dt = 0.02 the speed is 78.5 rad/s.
        const dReal rate = 2 * std::atan2(s, turn[0]) / (s * dt);
        dBodySetAngularVel(b.id, turn[1] * rate, turn[2] * rate, turn[3] * rate);
      }
      // The body may have been disabled while it stood still, and ODE does not integrate disabled
      // bodies.
      dBodyEnable(b.id);
      continue;
    }
    if ((b.locks & AxisLock::Position) != AxisLock::None) {
      const dReal* v = dBodyGetLinearVel(b.id);
      dBodySetLinearVel(b.id, holds(b.locks, AxisLock::PositionX) ? 0 : v[0],
                        holds(b.locks, AxisLock::PositionY) ? 0 : v[1],
                        holds(b.locks, AxisLock::PositionZ) ? 0 : v[2]);
    }
    if ((b.locks & AxisLock::Rotation) != AxisLock::None) {
      const dReal* w = dBodyGetAngularVel(b.id);
      dBodySetAngularVel(b.id, holds(b.locks, AxisLock::RotationX) ? 0 : w[0],
                         holds(b.locks, AxisLock::RotationY) ? 0 : w[1],
                         holds(b.locks, AxisLock::RotationZ) ? 0 : w[2]);
      // Must be read before the solver runs, because the solver overwrites the rotation.
      const dReal* q = dBodyGetQuaternion(b.id);
      std::copy(q, q + 4, b.rotationBefore);
    }
  }

  // Advanced before the pass, so marks made in it stay current until the next step and
  // mayHoldUpSleepers can use them between steps.
  ++collisionPass_;
  dSpaceCollide(space_, this, &pairCallback);
  // Wakers serve one pass. What they woke is already enabled, so it takes part in the solve below.
  for (dGeomID w : wakers_)
    dGeomDestroy(w);
  wakers_.clear();
  for (ShapeKey key : movedStatics_)
    shapes_[key].moved = false;
  movedStatics_.clear();
  for (ShapeKey key : pushingShapes_)
    shapes_[key].pushing = false;
  pushingShapes_.clear();

  // QuickStep shuffles its constraints with ODE's global random generator. Reseeding each step
  // keeps the outcome from depending on how many numbers were drawn before.
  dRandSetSeed(ode_tuning::kSolverSeed);
  dWorldQuickStep(world_, dt);
  // Contacts hold for one step only; the next pass finds them afresh.
  dJointGroupEmpty(contactJoints_);

  for (BodyKey key : liveBodies_) {
    Body& b = bodies_[key];
    if (b.kinematic) {
      if (b.hasTarget) {
        // Integration only approximates the target; the object's pose is the truth.
        dBodySetPosition(b.id, b.targetPosition[0], b.targetPosition[1], b.targetPosition[2]);
        dBodySetQuaternion(b.id, b.targetRotation);
        b.hasTarget = false;
      }
      continue;
    }
    // Sleepers are left out of the report, so a consumer has to keep the last pose it was given
    // for them.
    if (!dBodyIsEnabled(b.id)) continue;
    // Has to come before the pose is read, or the report would show drift along locked axes.
    if (b.locks != AxisLock::None) holdLocks(b, dt);
    ++report.awakeBodies;
    report.moved.push_back(
        {key, {fromOde3(dBodyGetPosition(b.id)), fromOde(dBodyGetQuaternion(b.id))}});
  }
  report_ = nullptr;
}

// Position locks put the locked components back and drop their velocity. Rotation locks drop
// the angular velocity about the locked axes and redo the step's turn from the orientation the
// step began with, the way ODE integrates it, so nothing turns about a locked axis.
void OdeBackend::holdLocks(Body& b, dReal dt) {
  if ((b.locks & AxisLock::Position) != AxisLock::None) {
    const dReal* p = dBodyGetPosition(b.id);
    const dReal* v = dBodyGetLinearVel(b.id);
    // ODE returns pointers into the body's own state, so the values are copied before being edited
    // and written back.
    dReal pos[3] = {p[0], p[1], p[2]};
    dReal vel[3] = {v[0], v[1], v[2]};
    const AxisLock axes[3] = {AxisLock::PositionX, AxisLock::PositionY, AxisLock::PositionZ};
    for (int i = 0; i < 3; ++i) {
      if (holds(b.locks, axes[i])) {
        // A body locked at z = 0 that the solver pushed to z = 0.003 goes back to exactly 0, so
        // errors do not build up over steps.
        pos[i] = b.lockedAt[i];
        vel[i] = 0;
      }
    }
    dBodySetPosition(b.id, pos[0], pos[1], pos[2]);
    dBodySetLinearVel(b.id, vel[0], vel[1], vel[2]);
  }
  if ((b.locks & AxisLock::Rotation) != AxisLock::None) {
    const dReal* w = dBodyGetAngularVel(b.id);
    dVector3 spin = {holds(b.locks, AxisLock::RotationX) ? 0 : w[0],
                     holds(b.locks, AxisLock::RotationY) ? 0 : w[1],
                     holds(b.locks, AxisLock::RotationZ) ? 0 : w[2], 0};
    dQuaternion q;
    std::copy(b.rotationBefore, b.rotationBefore + 4, q);
    dVector4 dq;
    // dq is the rate of change of the quaternion under this spin. With all three axes locked it is
    // zero, and the starting orientation comes back.
    dWtoDQ(spin, q, dq);
    for (int i = 0; i < 4; ++i)
      q[i] += dt * dq[i];
    // Adding dt * dq lengthens the quaternion slightly, so it is scaled back to unit length.
    dNormalize4(q);
    dBodySetQuaternion(b.id, q);
    dBodySetAngularVel(b.id, spin[0], spin[1], spin[2]);
  }
}

void OdeBackend::onPair(dGeomID ga, dGeomID gb) {
  const std::uintptr_t ta = geomTag(ga), tb = geomTag(gb);
  // Must come before the lookups below, because a waker's tag is not an index into shapes_.
  if ((ta | tb) & kWakerTag) {
    // A shape left this place: whatever slept against it must fall or roll again.
    dBodyID body = dGeomGetBody((ta & kWakerTag) ? gb : ga);
    // Overlapping bounds are enough here: neither the layers nor the exact shapes are checked.
    // Waking a body needlessly costs little, since it can fall asleep again.
    if (body && !dBodyIsKinematic(body)) dBodyEnable(body);
    return;
  }
  const Shape& a = shapes_[ta];
  const Shape& b = shapes_[tb];
  // Only one shape's row is read, and ODE decides which shape comes first, so the matrix has to be
  // symmetric.
  if ((collides_[a.layer] & layerBit(b.layer)) == 0) return;
  if (a.trigger || b.trigger) {
    // Sensors test every step, asleep or not, and never make contacts.
    dContactGeom touch;
    if (dCollide(ga, gb, 1, &touch, sizeof(dContactGeom)) > 0) {
      // A pair of two triggers is reported once, with whichever ODE passed first in the trigger's
      // place.
      if (a.trigger) {
        report_->overlaps.push_back({static_cast<ShapeKey>(ta), static_cast<ShapeKey>(tb)});
      } else {
        report_->overlaps.push_back({static_cast<ShapeKey>(tb), static_cast<ShapeKey>(ta)});
      }
    }
    return;
  }
  // With only static or kinematic shapes involved, a contact could not move either side.
  if (!a.dynamic && !b.dynamic) return;
  dContact contacts[ode_tuning::kMaxContactsPerPair];
  // The stride is the size of dContact because ODE writes only the geom member of each array
  // element.
  const int n =
      dCollide(ga, gb, ode_tuning::kMaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
  if (n <= 0) return;
  // Contacts are made for sleeping bodies too: the step wakes every body joined by contacts
  // to an awake one (or to a moving kinematic body), so stacks wake as a whole. A static shape
  // that game code moved wakes what it touches itself.
  if (a.moved && b.dynamic) dBodyEnable(b.bodyId);
  if (b.moved && a.dynamic) dBodyEnable(a.bodyId);
  // Marks both sides of an awake and sleeping pair. If one is moved away before the next step,
  // mayHoldUpSleepers then knows that the other may have lost its support.
  if (a.dynamic && b.dynamic && dBodyIsEnabled(a.bodyId) != dBodyIsEnabled(b.bodyId)) {
    bodies_[a.body].touchedSleeperAt = collisionPass_;
    bodies_[b.body].touchedSleeperAt = collisionPass_;
  }
  // A kinematic body standing still touches like the static world: it neither joins nor wakes
  // the islands of what rests on it.
  dBodyID ida = a.dynamic || a.pushing ? a.bodyId : nullptr;
  dBodyID idb = b.dynamic || b.pushing ? b.bodyId : nullptr;
  for (int i = 0; i < n; ++i) {
    contacts[i].surface = surface_;
    dJointID joint = dJointCreateContact(world_, contactJoints_, &contacts[i]);
    dJointAttach(joint, ida, idb);
  }
  report_->contacts += n;
}

// ---------------------------------------------------------------- bodies

void OdeBackend::addBody(BodyKey key, const BodySetup& setup) {
  // May move every Body, so no reference into bodies_ may be held across this call.
  if (key >= bodies_.size()) bodies_.resize(key + 1);
  Body& b = bodies_[key];
  b = Body{};
  b.id = dBodyCreate(world_);
  dBodySetPosition(b.id, setup.pose.position.x, setup.pose.position.y, setup.pose.position.z);
  dQuaternion q;
  toOde(setup.pose.rotation, q);
  dBodySetQuaternion(b.id, q);
  b.mass = setup.mass;
  b.drag = setup.drag;
  b.angularDrag = setup.angularDrag;
  applyMass(b);
  applyDrag(b);
  // Remembers the body's place in liveBodies_, so that removeBody need not search for it.
  b.dense = static_cast<std::uint32_t>(liveBodies_.size());
  liveBodies_.push_back(key);
  if (setup.kinematic) {
    // A kinematic body ignores the setup's velocity, force and sleep flag; its motion comes from
    // moveKinematic alone.
    setKinematic(key, true);
  } else {
    dBodySetLinearVel(b.id, setup.velocity.x, setup.velocity.y, setup.velocity.z);
    dBodySetAngularVel(b.id, setup.angularVelocity.x, setup.angularVelocity.y,
                       setup.angularVelocity.z);
    dBodyAddForce(b.id, setup.pendingForce.x, setup.pendingForce.y, setup.pendingForce.z);
    // Comes last, so that a body that starts asleep still has its velocity and force set.
    if (setup.sleeping) dBodyDisable(b.id);
  }
  b.locks = setup.locks;
  captureLocks(b);
}

void OdeBackend::removeBody(BodyKey key) {
  Body& b = bodies_[key];
  // Each call unlinks the current head, so the loop ends with an empty list. The shapes' keys are
  // gone afterwards and must not be removed again.
  while (b.firstShape != kNoKey)
    removeShape(b.firstShape);
  dBodyDestroy(b.id);
  b.id = nullptr;
  // Fills the gap with the last entry: removing body 4 from {4, 7, 9} gives {9, 7}, and body 9 now
  // has index 0. Removing the last entry just overwrites it with itself first. The order of
  // reports can change as a result.
  const BodyKey last = liveBodies_.back();
  liveBodies_[b.dense] = last;
  bodies_[last].dense = b.dense;
  liveBodies_.pop_back();
}

void OdeBackend::teleportBody(BodyKey key, const Pose& pose) {
  Body& b = bodies_[key];
  // Must run before the pose changes, because wakeAround reads the bounds at the old place.
  if (mayHoldUpSleepers(b)) {
    for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
      if (!shapes_[s].trigger) wakeAround(shapes_[s].geom);
    }
  }
  // The pose comes from the scene in single precision: the part that game code did not change
  // (equal up to rounding) keeps its full precision.
  if (!nearlyEqual(pose.position, dBodyGetPosition(b.id))) {
    dBodySetPosition(b.id, pose.position.x, pose.position.y, pose.position.z);
  }
  if (!nearlyEqual(pose.rotation, dBodyGetQuaternion(b.id))) {
    dQuaternion q;
    toOde(pose.rotation, q);
    dBodySetQuaternion(b.id, q);
  }
  // Locked axes now hold the new place; otherwise the next step would pull the body back to the
  // old one.
  captureLocks(b);
  if (!b.kinematic) dBodyEnable(b.id);
}

bool OdeBackend::mayHoldUpSleepers(const Body& b) const {
  return !dBodyIsEnabled(b.id) || b.touchedSleeperAt == collisionPass_;
}

// Only records the target, so bodyPose keeps returning the old pose until step() runs. Of several
// calls before a step, the last one counts.
void OdeBackend::moveKinematic(BodyKey key, const Pose& pose) {
  Body& b = bodies_[key];
  b.hasTarget = true;
  b.targetPosition[0] = pose.position.x;
  b.targetPosition[1] = pose.position.y;
  b.targetPosition[2] = pose.position.z;
  toOde(pose.rotation, b.targetRotation);
}

Pose OdeBackend::bodyPose(BodyKey key) const {
  dBodyID id = bodies_[key].id;
  return {fromOde3(dBodyGetPosition(id)), fromOde(dBodyGetQuaternion(id))};
}

Vec3 OdeBackend::velocity(BodyKey key) const {
  return fromOde3(dBodyGetLinearVel(bodies_[key].id));
}

void OdeBackend::setVelocity(BodyKey key, Vec3 v) {
  Body& b = bodies_[key];
  // step() sets the velocity of kinematic bodies itself and would overwrite this one.
  if (b.kinematic) return;
  dBodySetLinearVel(b.id, v.x, v.y, v.z);
  dBodyEnable(b.id);
}

Vec3 OdeBackend::angularVelocity(BodyKey key) const {
  return fromOde3(dBodyGetAngularVel(bodies_[key].id));
}

void OdeBackend::setAngularVelocity(BodyKey key, Vec3 w) {
  Body& b = bodies_[key];
  if (b.kinematic) return;
  dBodySetAngularVel(b.id, w.x, w.y, w.z);
  dBodyEnable(b.id);
}

void OdeBackend::addForce(BodyKey key, Vec3 f) {
  Body& b = bodies_[key];
  if (b.kinematic) return;
  // ODE sums forces until the next step and then clears them, so several calls before a step add
  // up.
  dBodyAddForce(b.id, f.x, f.y, f.z);
  dBodyEnable(b.id);
}

void OdeBackend::setMass(BodyKey key, float mass) {
  Body& b = bodies_[key];
  b.mass = mass;
  applyMass(b);
}

void OdeBackend::setDrag(BodyKey key, float drag, float angularDrag) {
  Body& b = bodies_[key];
  b.drag = drag;
  b.angularDrag = angularDrag;
  applyDrag(b);
}

void OdeBackend::setKinematic(BodyKey key, bool kinematic) {
  Body& b = bodies_[key];
  b.kinematic = kinematic;
  // A target left from an earlier kinematic phase must not be carried out after a switch.
  b.hasTarget = false;
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
    // onPair reads this copy instead of the body, so it has to follow each switch.
    shapes_[s].dynamic = !kinematic;
  }
  if (kinematic) {
    dBodySetKinematic(b.id);
    dBodySetLinearVel(b.id, 0, 0, 0);
    dBodySetAngularVel(b.id, 0, 0, 0);
    // A kinematic body never sleeps, or it could not wake what it moves into.
    dBodySetAutoDisableFlag(b.id, 0);
  } else {
    // Restores the real mass that the kinematic state suspended. b.kinematic is already false
    // here, or applyMass would make the body kinematic again.
    applyMass(b);
    dBodySetAutoDisableFlag(b.id, 1);
  }
  dBodyEnable(b.id);
}

void OdeBackend::setLocks(BodyKey key, AxisLock locks) {
  Body& b = bodies_[key];
  b.locks = locks;
  // The axes are held where the body is now, not where it was when it was added.
  captureLocks(b);
  if (!b.kinematic) dBodyEnable(b.id);
}

// Stores all components whatever the locks are; holdLocks picks the ones it needs.
void OdeBackend::captureLocks(Body& b) {
  const dReal* p = dBodyGetPosition(b.id);
  std::copy(p, p + 3, b.lockedAt);
  const dReal* q = dBodyGetQuaternion(b.id);
  std::copy(q, q + 4, b.rotationBefore);
}

bool OdeBackend::sleeping(BodyKey key) const {
  const Body& b = bodies_[key];
  // step() also disables kinematic bodies that stand still, which must not be reported as sleep.
  return !b.kinematic && !dBodyIsEnabled(b.id);
}

void OdeBackend::setSleeping(BodyKey key, bool sleeping) {
  Body& b = bodies_[key];
  if (b.kinematic) return;
  if (sleeping) {
    // The speed is dropped, so the body starts from rest when something wakes it.
    dBodySetLinearVel(b.id, 0, 0, 0);
    dBodySetAngularVel(b.id, 0, 0, 0);
    dBodyDisable(b.id);
  } else {
    dBodyEnable(b.id);
  }
}

// ODE wants the centre of mass at the body's origin; the inertia follows the body's first
// solid shape, or a 1 m ball when it has none.
void OdeBackend::applyMass(Body& b) {
  dMass m;
  const Shape* solid = nullptr;
  // Only the first solid shape in list order counts. Further solid shapes and shape offsets do not
  // change the inertia.
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
    if (!shapes_[s].trigger) {
      solid = &shapes_[s];
      break;
    }
  }
  // ODE requires a mass above zero, so zero or negative input becomes 1e-6.
  const dReal mass = std::max(b.mass, 1e-6f);
  if (solid && solid->kind == ShapeKind::Box) {
    dMassSetBoxTotal(&m, mass, std::max(2.0 * solid->halfExtents.x, kMinSize),
                     std::max(2.0 * solid->halfExtents.y, kMinSize),
                     std::max(2.0 * solid->halfExtents.z, kMinSize));
  } else {
    // Without a solid shape the radius is 0.5, so 1 kg gets an inertia of 0.4 * 1 * 0.25 = 0.1.
    dMassSetSphereTotal(&m, mass, solid ? std::max<dReal>(solid->radius, kMinSize) : 0.5);
  }
  dBodySetMass(b.id, &m);
  if (b.kinematic) dBodySetKinematic(b.id);  // setting a mass makes a body dynamic again
}

void OdeBackend::applyDrag(Body& b) {
  if (b.drag <= 0 && b.angularDrag <= 0) {
    dBodySetDampingDefaults(b.id);
    return;
  }
  // ODE scales the velocity by (1 - scale) each step; this makes it 1 / (1 + drag·dt).
  auto scale = [&](float drag) {
    // Drag 1 at dt = 0.02 gives k = 0.02 and a scale of 0.0196, so 98.04 % of the speed remains.
    // However large the drag, the scale stays below 1 and the velocity cannot change sign.
    const dReal k = std::max(0.0f, drag) * stepSize_;
    return k / (1 + k);
  };
  dBodySetLinearDamping(b.id, scale(b.drag));
  dBodySetAngularDamping(b.id, scale(b.angularDrag));
}

// ---------------------------------------------------------------- shapes

void OdeBackend::addShape(ShapeKey key, const ShapeSetup& setup) {
  if (key >= shapes_.size()) shapes_.resize(key + 1);
  Shape& s = shapes_[key];
  s = Shape{};
  s.kind = setup.kind;
  s.layer = static_cast<std::uint8_t>(setup.layer);
  s.trigger = setup.trigger;
  s.radius = std::max(setup.radius, static_cast<float>(kMinSize));
  s.halfExtents = setup.halfExtents;
  if (s.kind == ShapeKind::Sphere) {
    s.geom = dCreateSphere(space_, s.radius);
  } else {
    s.geom = dCreateBox(space_, std::max(2.0 * s.halfExtents.x, kMinSize),
                        std::max(2.0 * s.halfExtents.y, kMinSize),
                        std::max(2.0 * s.halfExtents.z, kMinSize));
  }
  // Key 0 becomes a null pointer, which is still a valid tag: the geom data is read as a number
  // and never dereferenced.
  dGeomSetData(s.geom, reinterpret_cast<void*>(static_cast<std::uintptr_t>(key)));
  s.body = setup.body;
  if (s.body != kNoKey) {
    Body& b = bodies_[s.body];
    // ODE accepts an offset only on a geom that has a body, so this must come before setShapePose.
    dGeomSetBody(s.geom, b.id);
    s.bodyId = b.id;
    s.dynamic = !b.kinematic;
    dGeomSetCategoryBits(s.geom, kBodyBits);
    dGeomSetCollideBits(s.geom, kStaticBits | kBodyBits);
    // Appended, so the body's first solid shape (its inertia) stays the same.
    ShapeKey* link = &b.firstShape;
    while (*link != kNoKey)
      link = &shapes_[*link].nextOnBody;
    *link = key;
    setShapePose(key, setup.pose);
    // Must follow the linking above, since applyMass walks the body's list and this may be its
    // first solid shape.
    applyMass(b);
  } else {
    dGeomSetCategoryBits(s.geom, kStaticBits);
    dGeomSetCollideBits(s.geom, kBodyBits);
    const Vec3 p = setup.pose.position;
    // Placed directly rather than through setShapePose, which would leave a waker and flag the new
    // shape as moved.
    dGeomSetPosition(s.geom, p.x, p.y, p.z);
    dQuaternion q;
    toOde(setup.pose.rotation, q);
    dGeomSetQuaternion(s.geom, q);
  }
}

void OdeBackend::detachFromBody(ShapeKey key, Shape& s) {
  Body& b = bodies_[s.body];
  ShapeKey* link = &b.firstShape;
  // The shape must be on this body's list; the search has no other end.
  while (*link != key)
    link = &shapes_[*link].nextOnBody;
  *link = s.nextOnBody;
  s.nextOnBody = kNoKey;
  s.body = kNoKey;
  s.bodyId = nullptr;
  s.dynamic = false;
  // The removed shape may have been the one that gave the body its inertia.
  applyMass(b);
  if (!b.kinematic) dBodyEnable(b.id);
}

void OdeBackend::removeShape(ShapeKey key) {
  Shape& s = shapes_[key];
  // Reads the bounds, so it has to run before the geom is destroyed. A static shape always leaves
  // a waker, since nothing records what rests on it.
  if (!s.trigger && (s.body == kNoKey || mayHoldUpSleepers(bodies_[s.body]))) wakeAround(s.geom);
  if (s.body != kNoKey) detachFromBody(key, s);
  dGeomDestroy(s.geom);
  s.geom = nullptr;
  // Otherwise the next step would clear the flag of a slot that is empty or already reused under
  // the same key.
  if (s.moved) std::erase(movedStatics_, key);
}

// The pose is relative to the body for a shape on one, and in world space for a static shape.
void OdeBackend::setShapePose(ShapeKey key, const Pose& pose) {
  Shape& s = shapes_[key];
  dQuaternion q;
  toOde(pose.rotation, q);
  const Vec3 p = pose.position;
  if (s.body != kNoKey) {
    if (p == Vec3{} && pose.rotation == Quat{}) {
      // A default pose needs no offset, so the geom takes the body's pose directly.
      dGeomClearOffset(s.geom);
    } else {
      dGeomSetOffsetPosition(s.geom, p.x, p.y, p.z);
      dGeomSetOffsetQuaternion(s.geom, q);
    }
    return;
  }
  // The waker marks the old place. Sleepers at the new place are woken through the moved flag in
  // onPair.
  if (!s.trigger) wakeAround(s.geom);
  dGeomSetPosition(s.geom, p.x, p.y, p.z);
  dGeomSetQuaternion(s.geom, q);
  // Several moves between steps list the key once, though each of them leaves a waker at the place
  // it left.
  if (!s.moved) {
    s.moved = true;
    movedStatics_.push_back(key);
  }
}

void OdeBackend::setShapeSize(ShapeKey key, float radius, Vec3 halfExtents) {
  Shape& s = shapes_[key];
  // Uses the old bounds: a shape that shrinks may leave sleepers with nothing under them.
  if (!s.trigger && (s.body == kNoKey || mayHoldUpSleepers(bodies_[s.body]))) wakeAround(s.geom);
  s.radius = std::max(radius, static_cast<float>(kMinSize));
  s.halfExtents = halfExtents;
  if (s.kind == ShapeKind::Sphere) {
    dGeomSphereSetRadius(s.geom, s.radius);
  } else {
    dGeomBoxSetLengths(s.geom, std::max(2.0 * halfExtents.x, kMinSize),
                       std::max(2.0 * halfExtents.y, kMinSize),
                       std::max(2.0 * halfExtents.z, kMinSize));
  }
  if (s.body != kNoKey) {
    Body& b = bodies_[s.body];
    // The inertia depends on the size of the first solid shape, which may be this one.
    applyMass(b);
    if (!b.kinematic) dBodyEnable(b.id);
  }
}

void OdeBackend::setShapeLayer(ShapeKey key, int layer) {
  Shape& s = shapes_[key];
  // With its new layer the shape may stop colliding with bodies that sleep on it.
  if (!s.trigger && (s.body == kNoKey || mayHoldUpSleepers(bodies_[s.body]))) wakeAround(s.geom);
  s.layer = static_cast<std::uint8_t>(layer);
  if (s.body != kNoKey && !bodies_[s.body].kinematic) dBodyEnable(bodies_[s.body].id);
}

// Leaves a box over the shape's bounds for the next collision pass; any body it touches wakes.
void OdeBackend::wakeAround(dGeomID geom) {
  dReal box[6];
  // ODE orders the bounds as min and max per axis: x, then y, then z.
  dGeomGetAABB(geom, box);
  // The margin is added on both sides: bounds from 0 to 1 give an edge of 1.1, reaching from -0.05
  // to 1.05.
  dGeomID waker =
      dCreateBox(space_, box[1] - box[0] + 2 * kWakerMargin, box[3] - box[2] + 2 * kWakerMargin,
                 box[5] - box[4] + 2 * kWakerMargin);
  dGeomSetPosition(waker, (box[0] + box[1]) / 2, (box[2] + box[3]) / 2, (box[4] + box[5]) / 2);
  dGeomSetData(waker, reinterpret_cast<void*>(kWakerTag));
  dGeomSetCategoryBits(waker, kWakerBits);
  dGeomSetCollideBits(waker, kBodyBits);
  wakers_.push_back(waker);
}

// ---------------------------------------------------------------- queries

void OdeBackend::overlapBox(Vec3 c, Vec3 h, std::uint32_t layerMask, std::vector<ShapeKey>& out) {
  // The probe's rotation is never set, so the box is always aligned with the world axes. Results
  // are appended to out without clearing it.
  dGeomBoxSetLengths(queryBox_, std::max(2.0 * h.x, kMinSize), std::max(2.0 * h.y, kMinSize),
                     std::max(2.0 * h.z, kMinSize));
  dGeomSetPosition(queryBox_, c.x, c.y, c.z);
  runQuery(queryBox_, layerMask, out);
}

void OdeBackend::overlapSphere(Vec3 c, float radius, std::uint32_t layerMask,
                               std::vector<ShapeKey>& out) {
  dGeomSphereSetRadius(querySphere_, std::max<dReal>(radius, kMinSize));
  dGeomSetPosition(querySphere_, c.x, c.y, c.z);
  runQuery(querySphere_, layerMask, out);
}

void OdeBackend::runQuery(dGeomID query, std::uint32_t layerMask, std::vector<ShapeKey>& out) {
  // The callback receives only the backend pointer, so the query's parameters travel through
  // members and queries cannot be nested.
  queryGeom_ = query;
  queryMask_ = layerMask;
  queryOut_ = &out;
  dSpaceCollide2(query, reinterpret_cast<dGeomID>(space_), this, &queryCallback);
  queryOut_ = nullptr;
}

void OdeBackend::onQueryPair(dGeomID ga, dGeomID gb) {
  // ODE may pass the two geoms in either order.
  dGeomID other = ga == queryGeom_ ? gb : ga;
  const std::uintptr_t tag = geomTag(other);
  // Wakers left since the last step are still in the space, and their tag would index far outside
  // shapes_.
  if (tag & kWakerTag) return;
  if ((queryMask_ & layerBit(shapes_[tag].layer)) == 0) return;
  dContactGeom touch;
  // ODE offers pairs whose bounds overlap, so the exact shapes still have to be tested. Triggers
  // count as hits too.
  if (dCollide(queryGeom_, other, 1, &touch, sizeof(dContactGeom)) > 0) {
    queryOut_->push_back(static_cast<ShapeKey>(tag));
  }
}

}  // namespace

// The caller owns the result. Each backend has its own world and space and shares only ODE's
// process-wide state.
std::unique_ptr<PhysicsBackend> makeOdeBackend(OdeBroadPhase broadPhase) {
  return std::make_unique<OdeBackend>(broadPhase);
}

}  // namespace cf
