/*
 * Runs a scene layout directly on ODE: boxes become static geoms, balls become bodies with sphere
 * geoms, and step() advances them. A step first finds touching pairs; the callback makes contact
 * joints for solid pairs but only takes notes for trigger boxes. The solver then moves the bodies,
 * the joints are dropped, and the notes become entry counts and respawns. Triggers therefore
 * reflect where the balls stood before the solver moved them.
 */
#include "direct_scene.h"

#include <ode/ode.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <vector>

#include "platform/physics/ode_tuning.h"

namespace cf::bench {
namespace {

// Geom data: what a geom is, and its index.
constexpr std::uintptr_t kSolid = 0, kCounter = 1u << 28, kBall = 2u << 28, kCatcher = 3u << 28;
// The kind sits in bits 28 and 29 with the index below, so ball 3 is tagged 0x20000003. kCatcher
// sets both bits, so a kind has to be compared after masking; testing the counter bit alone would
// match the catcher too.
constexpr std::uintptr_t kKindMask = 3u << 28;
// ODE reports a pair when one geom's category meets the other's collide bits. Boxes collide with
// bodies only, so box against box never reaches the callback and a trigger's partner there is a
// ball.
constexpr unsigned long kStaticBits = 1, kBodyBits = 2;

// The physics world's default gravity, as the float it holds.
constexpr float kGravityY = -9.81f;

void setQuaternion(dGeomID g, Quat q) {
  q = q.normalized();  // as scene objects keep their rotations
  dQuaternion oq = {q.w, q.x, q.y, q.z};
  dGeomSetQuaternion(g, oq);
}

}  // namespace

struct DirectScene::Ode {
  dWorldID world;
  dSpaceID space;
  dJointGroupID joints;
  dSurfaceParameters surface{};
  bool lockZ = false;
  std::vector<dBodyID> balls;
  std::vector<double> lockedZ;
  // Bit c belongs to counting box c, so 32 boxes are the limit; the peg scene uses 30.
  std::vector<std::uint32_t> inside, insideNow;  // counting boxes each ball overlaps, as bits
  std::vector<std::uint32_t> caught;
  std::uint32_t respawns = 0;
  std::int64_t entries = 0;

  static void near(void* self, dGeomID a, dGeomID b) { static_cast<Ode*>(self)->onPair(a, b); }

  void onPair(dGeomID a, dGeomID b) {
    const std::uintptr_t ta = reinterpret_cast<std::uintptr_t>(dGeomGetData(a));
    const std::uintptr_t tb = reinterpret_cast<std::uintptr_t>(dGeomGetData(b));
    const bool sensorA = (ta & kKindMask) == kCounter || (ta & kKindMask) == kCatcher;
    const bool sensorB = (tb & kKindMask) == kCounter || (tb & kKindMask) == kCatcher;
    if (sensorA || sensorB) {
      dContactGeom touch;
      if (dCollide(a, b, 1, &touch, sizeof(dContactGeom)) <= 0) return;
      const std::uintptr_t sensor = sensorA ? ta : tb;
      const std::uintptr_t kind = sensor & kKindMask;
      const std::size_t ball = (sensorA ? tb : ta) & ~kKindMask;
      if (kind == kCounter) {
        insideNow[ball] |= 1u << (sensor & ~kKindMask);
      } else {
        caught.push_back(static_cast<std::uint32_t>(ball));
      }
      return;
    }
    dContact contacts[ode_tuning::kMaxContactsPerPair];
    // The stride is a whole dContact, so ODE writes each result into the geom member of the next
    // array element.
    const int n =
        dCollide(a, b, ode_tuning::kMaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    dBodyID ba = dGeomGetBody(a), bb = dGeomGetBody(b);
    for (int i = 0; i < n; ++i) {
      contacts[i].surface = surface;
      dJointAttach(dJointCreateContact(world, joints, &contacts[i]), ba, bb);
    }
  }
};

DirectScene::DirectScene(const SceneLayout& layout, OdeBroadPhase broadPhase)
    : ode_(std::make_unique<Ode>()) {
  dInitODE2(0);
  Ode& o = *ode_;
  o.world = dWorldCreate();
  dWorldSetGravity(o.world, 0, kGravityY, 0);
  dWorldSetQuickStepNumIterations(o.world, ode_tuning::kIterations);
  dWorldSetContactMaxCorrectingVel(o.world, ode_tuning::kMaxCorrectingVelocity);
  dWorldSetContactSurfaceLayer(o.world, ode_tuning::kSurfaceLayer);
  // Bodies take their sleep settings from the world when created, so these calls come before the
  // balls. With the idle time at 0 the step count alone decides, and one sample means the current
  // speed is judged, not an average.
  dWorldSetAutoDisableFlag(o.world, 1);
  dWorldSetAutoDisableLinearThreshold(o.world, ode_tuning::kSleepLinearSpeedSq);
  dWorldSetAutoDisableAngularThreshold(o.world, ode_tuning::kSleepAngularSpeedSq);
  dWorldSetAutoDisableSteps(o.world, ode_tuning::kSleepIdleSteps);
  dWorldSetAutoDisableTime(o.world, 0);
  dWorldSetAutoDisableAverageSamplesCount(o.world, 1);
  dWorldSetLinearDampingThreshold(o.world, 0);
  dWorldSetAngularDampingThreshold(o.world, 0);
  if (broadPhase == OdeBroadPhase::SweepAndPrune) {
    o.space = dSweepAndPruneSpaceCreate(nullptr, dSAP_AXES_YXZ);
  } else {
    o.space = dHashSpaceCreate(nullptr);
    dHashSpaceSetLevels(o.space, ode_tuning::kHashMinLevel, ode_tuning::kHashMaxLevel);
  }
  o.joints = dJointGroupCreate(0);
  // Makes mu a friction coefficient scaled by the normal force; without this flag ODE reads it as
  // a force limit.
  o.surface.mode = dContactApprox1;
  o.surface.mu = ode_tuning::kFriction;
  o.lockZ = layout.lockZ;

  auto addBox = [&](const BoxLayout& box, std::uintptr_t tag) {
    dGeomID g = dCreateBox(o.space, box.size.x, box.size.y, box.size.z);
    dGeomSetPosition(g, box.centre.x, box.centre.y, box.centre.z);
    setQuaternion(g, box.rotation);
    dGeomSetData(g, reinterpret_cast<void*>(tag));
    dGeomSetCategoryBits(g, kStaticBits);
    dGeomSetCollideBits(g, kBodyBits);
  };
  for (const BoxLayout& b : layout.solids)
    addBox(b, kSolid);
  for (std::size_t i = 0; i < layout.counters.size(); ++i)
    addBox(layout.counters[i], kCounter | i);
  if (layout.hasCatcher) addBox(layout.catcher, kCatcher);

  // Angular drag as the physics world turns it into ODE's per-step damping.
  const double k = kBallAngularDrag * static_cast<double>(kStepSeconds);
  for (std::size_t i = 0; i < layout.balls.size(); ++i) {
    const Vec3 p = layout.balls[i];
    dBodyID body = dBodyCreate(o.world);
    dBodySetPosition(body, p.x, p.y, p.z);
    dMass m;
    dMassSetSphereTotal(&m, 1, layout.ballRadius);
    dBodySetMass(body, &m);
    dBodySetLinearDamping(body, 0);
    // ODE scales spin by 1 minus this value per step: k = 0.05 × 0.02 = 0.001 leaves 1 / 1.001 of
    // it. k is worked out for kStepSeconds, so another dt in step() would change the drag per
    // second.
    dBodySetAngularDamping(body, k / (1 + k));
    dGeomID g = dCreateSphere(o.space, layout.ballRadius);
    dGeomSetBody(g, body);
    dGeomSetData(g, reinterpret_cast<void*>(kBall | i));
    dGeomSetCategoryBits(g, kBodyBits);
    dGeomSetCollideBits(g, kStaticBits | kBodyBits);
    o.balls.push_back(body);
    o.lockedZ.push_back(p.z);
  }
  o.inside.assign(o.balls.size(), 0);
  o.insideNow.assign(o.balls.size(), 0);
}

DirectScene::~DirectScene() {
  // The world goes last because the geoms, destroyed with their space, still point at its bodies.
  dJointGroupDestroy(ode_->joints);
  dSpaceDestroy(ode_->space);
  dWorldDestroy(ode_->world);
}

std::int64_t DirectScene::entries() const {
  return ode_->entries;
}

Vec3 DirectScene::ballPosition(std::size_t i) const {
  const dReal* p = dBodyGetPosition(ode_->balls[i]);
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

void DirectScene::step(float dt) {
  Ode& o = *ode_;
  if (o.lockZ) {
    for (dBodyID b : o.balls) {
      if (!dBodyIsEnabled(b)) continue;
      const dReal* v = dBodyGetLinearVel(b);
      dBodySetLinearVel(b, v[0], v[1], 0);
    }
  }
  o.caught.clear();
  const auto start = std::chrono::steady_clock::now();
  dSpaceCollide(o.space, &o, &Ode::near);
  const auto collided = std::chrono::steady_clock::now();
  // The quick step shuffles constraints with ODE's process-wide random generator. Reseeding here
  // keeps the result independent of other worlds stepped in between.
  dRandSetSeed(ode_tuning::kSolverSeed);
  dWorldQuickStep(o.world, dt);
  const auto solved = std::chrono::steady_clock::now();
  // Contacts hold for one step; left in the group they would act again next step beside the new
  // ones.
  dJointGroupEmpty(o.joints);
  phases_.collide += std::chrono::duration<double, std::milli>(collided - start).count();
  phases_.solve += std::chrono::duration<double, std::milli>(solved - collided).count();
  ++phases_.steps;
  if (o.lockZ) {
    for (std::size_t i = 0; i < o.balls.size(); ++i) {
      dBodyID b = o.balls[i];
      if (!dBodyIsEnabled(b)) continue;
      const dReal* p = dBodyGetPosition(b);
      const dReal* v = dBodyGetLinearVel(b);
      dBodySetPosition(b, p[0], p[1], o.lockedZ[i]);
      dBodySetLinearVel(b, v[0], v[1], 0);
    }
  }
  for (std::size_t i = 0; i < o.balls.size(); ++i) {
    // Counts bits set now but not last step: inside 0101 and now 0110 give 0010, one entry;
    // leaving box 0 counts nothing.
    o.entries += std::popcount(o.insideNow[i] & ~o.inside[i]);
    o.inside[i] = o.insideNow[i];
    o.insideNow[i] = 0;
  }
  // In ball order, as the physics world delivers its trigger calls.
  std::sort(o.caught.begin(), o.caught.end());
  // Each respawn uses up a number that picks the spot, so the order decides which ball lands
  // where: number 3 gives x = -9 + 21 % 19 = -7 and y = 45 + 3.6 = 48.6.
  for (std::uint32_t i : o.caught) {
    const Vec3 p = respawnPoint(o.respawns++, static_cast<float>(o.lockedZ[i]));
    dBodySetPosition(o.balls[i], p.x, p.y, p.z);
    dBodySetLinearVel(o.balls[i], kRespawnVelocity.x, kRespawnVelocity.y, kRespawnVelocity.z);
    dBodyEnable(o.balls[i]);
  }
}

}  // namespace cf::bench
