#include "platform/physics/ball_backend.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/ball_grid.h"
#include "platform/physics/ball_tuning.h"
#include "platform/physics/shape_tests.h"

namespace cf {
namespace {

using namespace ball_tuning;
using shapes::Bounds;
using shapes::ContactPoint;

constexpr float kMinSize = 1e-4f;
constexpr std::uint32_t kWorld = 0;  // the dense slot standing for the static world

/// A symmetric 3 × 3 matrix: inverse inertia in world axes.
struct Mat3 {
  Vec3 row[3];
  Vec3 operator*(Vec3 v) const { return {dot(row[0], v), dot(row[1], v), dot(row[2], v)}; }
};

Mat3 diagonal(Vec3 d) {
  return {{{d.x, 0, 0}, {0, d.y, 0}, {0, 0, d.z}}};
}

// R · diag(d) · Rᵀ, with the columns of R the turned axes: the sum of d_k · c_k c_kᵀ.
Mat3 rotated(Vec3 d, Quat q) {
  const Vec3 c[3] = {q * Vec3{1, 0, 0}, q * Vec3{0, 1, 0}, q * Vec3{0, 0, 1}};
  const float dk[3] = {d.x, d.y, d.z};
  Mat3 m;
  for (int k = 0; k < 3; ++k) {
    m.row[0] += c[k] * (dk[k] * c[k].x);
    m.row[1] += c[k] * (dk[k] * c[k].y);
    m.row[2] += c[k] * (dk[k] * c[k].z);
  }
  return m;
}

// Zeroes the rows and columns of locked rotation axes: the solver cannot turn the body there.
Mat3 withoutAxes(Mat3 m, AxisLock locks) {
  const bool lock[3] = {holds(locks, AxisLock::RotationX), holds(locks, AxisLock::RotationY),
                        holds(locks, AxisLock::RotationZ)};
  for (int i = 0; i < 3; ++i) {
    float* r = &m.row[i].x;
    for (int j = 0; j < 3; ++j) {
      if (lock[i] || lock[j]) r[j] = 0;
    }
  }
  return m;
}

Vec3 maskAxes(Vec3 v, AxisLock locks, AxisLock x, AxisLock y, AxisLock z) {
  return {holds(locks, x) ? 0 : v.x, holds(locks, y) ? 0 : v.y, holds(locks, z) ? 0 : v.z};
}
Vec3 freeMotion(Vec3 v, AxisLock locks) {
  return maskAxes(v, locks, AxisLock::PositionX, AxisLock::PositionY, AxisLock::PositionZ);
}
Vec3 freeTurn(Vec3 w, AxisLock locks) {
  return maskAxes(w, locks, AxisLock::RotationX, AxisLock::RotationY, AxisLock::RotationZ);
}

Quat integrate(Quat q, Vec3 w, float h) {
  const Quat spin{w.x, w.y, w.z, 0};
  const Quat d = spin * q;
  return Quat{q.x + 0.5f * h * d.x, q.y + 0.5f * h * d.y, q.z + 0.5f * h * d.z,
              q.w + 0.5f * h * d.w}
      .normalized();
}

// Two unit vectors across `n`.
void tangents(Vec3 n, Vec3& t1, Vec3& t2) {
  t1 = std::fabs(n.x) < 0.57735f ? Vec3{0, n.z, -n.y} : Vec3{n.y, -n.x, 0};
  t1 = t1.normalized();
  t2 = cross(n, t1);
}

/// Accumulated impulses of one contact point, kept from one step to the next.
struct Warm {
  std::uint64_t key = 0;
  float normal = 0;
  Vec3 friction;  // world impulse on the second body
};

/// Last step's impulses in the order its contacts were made. Pairs are met in nearly the same
/// order every step, so a cursor that moves along finds almost all of them at once; a pair it
/// misses starts cold.
class WarmCache {
 public:
  void clear() {
    entries_.clear();
    cursor_ = 0;
  }
  void put(const Warm& w) { entries_.push_back(w); }
  const Warm* find(std::uint64_t key) {
    for (std::size_t i = cursor_; i < std::min(cursor_ + kLookAhead, entries_.size()); ++i) {
      if (entries_[i].key == key) {
        cursor_ = i + 1;
        return &entries_[i];
      }
    }
    return nullptr;
  }
  void rewind() { cursor_ = 0; }

 private:
  static constexpr std::size_t kLookAhead = 8;
  std::vector<Warm> entries_;
  std::size_t cursor_ = 0;
};

/// One contact point as the solver works on it. Rows: the normal and two friction directions.
struct SolverContact {
  std::uint32_t a = 0, b = 0;  // dense bodies; kWorld for static shapes
  std::uint64_t key = 0;
  Vec3 dir[3];
  Vec3 armA[3], armB[3];    // r × dir
  Vec3 turnA[3], turnB[3];  // inverse inertia · (r × dir)
  float mass[3] = {};       // effective mass of each row
  float impulse[3] = {};
  float warm[3] = {};        // what each sub-step starts from: the last step's final impulses
  float separation = 0;      // at the start of the step, slop included
  std::uint32_t points = 1;  // points of the same pair, each holding the count; in a row
};

/// A contact between two balls, or a ball and the static world: the common case, with the
/// arms along the normal, so that it needs a third of the general contact's numbers.
struct BallContact {
  std::uint32_t a = 0, b = 0;  // dense bodies; kWorld for a static shape
  std::uint64_t key = 0;
  Vec3 normal, t1, t2;
  float reachA = 0, reachB = 0;  // m from each centre to the point, along the normal
  float mass[3] = {};
  float impulse[3] = {};
  float warm[3] = {};
  float separation = 0;  // at the start of the step, slop included
};

class BallBackend final : public PhysicsBackend {
 public:
  BallBackend();

  const char* name() const override { return "ball"; }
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
  // Rarely read facts of a body, by key; what the step reads runs in the dense arrays below.
  struct Body {
    std::uint32_t dense = 0;  // 0: not live
    ShapeKey firstShape = kNoKey;
    float mass = 1, drag = 0, angularDrag = 0;
    AxisLock locks = AxisLock::None;
    bool kinematic = false;
    bool hasTarget = false;
    Vec3 lockedAt;
    Pose target;
    Vec3 inverseInertia{1, 1, 1};  // body axes
  };
  struct Shape {
    bool live = false;
    ShapeKind kind = ShapeKind::Sphere;
    bool trigger = false;
    bool moved = false;  // static: moved by the game since the last step
    std::uint8_t layer = 0;
    float radius = 0;
    Vec3 half;
    Pose local;  // relative to the body, or in the world when static
    BodyKey body = kNoKey;
    ShapeKey nextOnBody = kNoKey;
    std::uint32_t dense = 0;  // index in liveShapes_
    // Where it stands this step (world).
    Vec3 centre;
    Quat rotation;
    Bounds bounds;
  };
  // Flags of a dense body.
  enum : std::uint8_t {
    kKinematic = 1,
    kSleeping = 2,
    kWoken = 4,    // asleep when the step began, woken by a contact in it
    kPushing = 8,  // kinematic, moving in this step
    kJoined = 16,  // woken, and its contacts made
  };

  // Steps, in the order they run.
  void startKinematics(float dt);
  void placeShapes();
  void findPairs();
  void touchBalls(std::uint32_t i, std::uint32_t j);
  void touch(ShapeKey a, ShapeKey b);
  bool planarContact(const Shape& a, const Shape& b, ContactPoint& p) const;
  bool overlaps(const Shape& a, const Shape& b) const;
  int contactPoints(const Shape& a, const Shape& b, ContactPoint* out) const;
  /// One of `points` points of the pair.
  void addContact(ShapeKey a, ShapeKey b, const ContactPoint& p, std::uint32_t points = 1);
  void runWakeBoxes();
  void joinWoken();
  void touchNear(ShapeKey key);
  void prepareBodies();
  void prepareContacts();
  void integrateVelocities(float h);
  void warmStart(bool fromLastStep);
  struct Softness {
    float biasRate, massScale, impulseScale, inverseH;
    bool useBias;
  };
  void solveContacts(float h, bool useBias);
  void solvePoint(SolverContact& c, const Softness& soft);
  void solveBall(BallContact& c, const Softness& soft);
  bool isPlainBall(const Shape& s) const;
  void prepareBallContacts();
  void integratePositions(float h);
  void finishBodies(float dt);
  void keepImpulses();
  void sleepIdleGroups(float dt);
  void report(StepReport& report);

  // Helpers.
  std::uint32_t denseOf(const Shape& s) const {
    return s.body == kNoKey ? kWorld : bodies_[s.body].dense;
  }
  bool isDynamic(const Shape& s) const {
    return s.body != kNoKey && !(flags_[bodies_[s.body].dense] & kKinematic);
  }
  bool awakeDynamic(std::uint32_t d) const {
    return d != kWorld && !(flags_[d] & (kKinematic | kSleeping));
  }
  void wake(std::uint32_t d);
  void wakeSoon(std::uint32_t d);
  void wakeAround(const Shape& s);
  void wakeAll();
  void applyMass(BodyKey key);
  void captureLocks(BodyKey key);
  void worldPose(Shape& s);
  shapes::Box boxOf(const Shape& s) const {
    return shapes::makeBox({s.centre, s.rotation}, s.half);
  }
  bool queryHits(const Shape& s, const shapes::Box* box, Vec3 centre, float radius) const;
  std::uint32_t findRoot(std::uint32_t d);

  Vec3 gravity_{0, -9.81f, 0};
  std::uint32_t collides_[kLayerCount];

  std::vector<Body> bodies_;   // by key
  std::vector<Shape> shapes_;  // by key
  std::vector<ShapeKey> liveShapes_;

  // Dense body arrays; slot 0 is the world (no mass, never moves).
  std::vector<BodyKey> keyOf_;
  std::vector<Vec3> position_, velocity_, angular_, force_, moved_;
  std::vector<Quat> rotation_;
  std::vector<Vec3> inverseMass_;     // this step: per axis, 0 on locked axes and when frozen
  std::vector<Mat3> inverseInertia_;  // this step, world axes
  std::vector<float> mass_;
  std::vector<AxisLock> locks_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::uint16_t> idle_;
  std::vector<std::uint32_t> group_;   // union-find of touching awake bodies
  std::vector<Vec3> pull_;             // this step: acceleration by gravity and forces
  std::vector<Vec3> turned_;           // this step: rotation vector summed over the sub-steps
  std::vector<std::uint32_t> awake_;   // this step: awake dynamic bodies
  std::vector<std::uint32_t> moving_;  // this step: those and pushing kinematic bodies
  std::vector<std::uint16_t> groupIdle_;

  // Per step.
  std::vector<ShapeKey> balls_;  // spheres of dynamic bodies
  std::vector<Vec3> ballCentres_;
  std::vector<ShapeKey> others_;
  std::vector<std::uint32_t> bodiedOthers_;  // indices in others_ of shapes on bodies
  std::vector<Bounds> otherBounds_;
  BallGrid ballGrid_;
  ShapeGrid shapeGrid_;
  std::vector<Bounds> wakeBoxes_;
  std::vector<std::uint32_t> woken_;  // dense bodies woken by contacts in this step
  std::vector<ShapeKey> movedStatics_;
  std::vector<SolverContact> contacts_;
  std::vector<BallContact> ballContacts_;
  std::vector<float> spin_;  // this step: inverse inertia of balls (isotropic), else 0
  WarmCache warm_;
  WarmCache ballWarm_;
  StepReport* report_ = nullptr;
  float maxBallRadius_ = 0;
};

BallBackend::BallBackend() {
  std::fill(std::begin(collides_), std::end(collides_), ~0u);
  keyOf_.push_back(kNoKey);
  position_.push_back({});
  velocity_.push_back({});
  angular_.push_back({});
  force_.push_back({});
  moved_.push_back({});
  rotation_.push_back({});
  inverseMass_.push_back({});
  inverseInertia_.push_back({});
  mass_.push_back(0);
  locks_.push_back(AxisLock::All);
  flags_.push_back(kKinematic);
  idle_.push_back(0);
  group_.push_back(0);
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
  for (std::uint32_t d = 1; d < keyOf_.size(); ++d)
    wake(d);
}

void BallBackend::wake(std::uint32_t d) {
  if (d == kWorld || (flags_[d] & kKinematic)) return;
  flags_[d] &= static_cast<std::uint8_t>(~(kSleeping | kWoken));
  idle_[d] = 0;
}

// A wake found while contacts are made: once the first pass is over, the body and everything
// asleep that it touches join this step (joinWoken).
void BallBackend::wakeSoon(std::uint32_t d) {
  if (d == kWorld || !(flags_[d] & kSleeping) || (flags_[d] & kWoken)) return;
  flags_[d] |= kWoken;
  woken_.push_back(d);
}

void BallBackend::step(float dt, StepReport& out) {
  out.overlaps.clear();
  out.moved.clear();
  out.contacts = 0;
  out.awakeBodies = 0;
  report_ = &out;
  startKinematics(dt);
  placeShapes();
  runWakeBoxes();
  findPairs();
  joinWoken();
  prepareBodies();
  prepareContacts();
  const float h = dt / static_cast<float>(kSubsteps);
  for (int i = 0; i < kSubsteps; ++i) {
    integrateVelocities(h);
    warmStart(i == 0);
    solveContacts(h, true);
    integratePositions(h);
    solveContacts(h, false);
  }
  finishBodies(dt);
  keepImpulses();
  report(out);
  sleepIdleGroups(dt);
  report_ = nullptr;
}

// Kinematic bodies get the velocity that reaches their target in this step.
void BallBackend::startKinematics(float dt) {
  for (std::uint32_t d = 1; d < keyOf_.size(); ++d) {
    if (!(flags_[d] & kKinematic)) continue;
    Body& b = bodies_[keyOf_[d]];
    flags_[d] &= static_cast<std::uint8_t>(~kPushing);
    velocity_[d] = {};
    angular_[d] = {};
    if (!b.hasTarget) continue;
    const Vec3 travel = b.target.position - position_[d];
    if (dot(travel, travel) > kJumpSpeed * kJumpSpeed * dt * dt) {
      // Game code put it somewhere else (a reset), rather than moving it along.
      position_[d] = b.target.position;
      rotation_[d] = b.target.rotation;
      b.hasTarget = false;
      for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
        worldPose(shapes_[s]);
      continue;
    }
    velocity_[d] = travel / dt;
    Quat turn = b.target.rotation * rotation_[d].inverse();
    if (turn.w < 0) turn = {-turn.x, -turn.y, -turn.z, -turn.w};
    const float s = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z);
    if (s > 1e-9f) {
      const float rate = 2 * std::atan2(s, turn.w) / (s * dt);
      angular_[d] = Vec3{turn.x, turn.y, turn.z} * rate;
    }
    flags_[d] |= kPushing;
  }
}

void BallBackend::worldPose(Shape& s) {
  if (s.body == kNoKey) {
    s.centre = s.local.position;
    s.rotation = s.local.rotation;
  } else {
    const std::uint32_t d = bodies_[s.body].dense;
    const Quat q = rotation_[d];
    s.centre = s.local.position == Vec3{} ? position_[d] : position_[d] + q * s.local.position;
    s.rotation = q * s.local.rotation;
  }
  s.bounds = s.kind == ShapeKind::Sphere ? shapes::sphereBounds(s.centre, s.radius)
                                         : shapes::boxBounds(boxOf(s));
}

// Which shapes the ball grid holds; every shape already stands where its body is.
void BallBackend::placeShapes() {
  balls_.clear();
  ballCentres_.clear();
  others_.clear();
  bodiedOthers_.clear();
  otherBounds_.clear();
  maxBallRadius_ = 0;
  for (ShapeKey key : liveShapes_) {
    const Shape& s = shapes_[key];
    if (s.kind == ShapeKind::Sphere && isDynamic(s)) {
      balls_.push_back(key);
      ballCentres_.push_back(s.centre);
      maxBallRadius_ = std::max(maxBallRadius_, s.radius);
    } else {
      others_.push_back(key);
      otherBounds_.push_back(shapes::grown(s.bounds, kSpeculativeDistance));
      if (s.body != kNoKey) bodiedOthers_.push_back(static_cast<std::uint32_t>(others_.size() - 1));
    }
  }
  ballGrid_.build(ballCentres_, std::max(2 * maxBallRadius_ + kSpeculativeDistance, 0.01f));
  shapeGrid_.build(otherBounds_, kShapeCell);
}

// Bodies' own shapes first, then the balls from the lowest up, each with the shapes it meets
// and then with its neighbours: the solver takes contacts in this order.
void BallBackend::findPairs() {
  contacts_.clear();
  ballContacts_.clear();
  for (std::uint32_t bi : bodiedOthers_) {
    for (std::uint32_t o = 0; o < others_.size(); ++o) {
      if (o == bi) continue;
      const bool bothBodied = shapes_[others_[o]].body != kNoKey;
      if (bothBodied && o < bi) continue;  // met from the other side
      if (shapes::boundsOverlap(otherBounds_[bi], otherBounds_[o])) touch(others_[bi], others_[o]);
    }
  }
  ballGrid_.forEachFromBelow(
      [this](std::uint32_t i) {
        const Shape& ball = shapes_[balls_[i]];
        const Bounds reach = shapes::grown(ball.bounds, kSpeculativeDistance);
        shapeGrid_.forEachNear(reach, [&](std::uint32_t o) {
          if (shapes::boundsOverlap(reach, otherBounds_[o])) touch(others_[o], balls_[i]);
        });
      },
      [this](std::uint32_t i, std::uint32_t j) { touchBalls(i, j); });
  for (ShapeKey key : movedStatics_)
    shapes_[key].moved = false;
  movedStatics_.clear();
}

// The hot pair: two balls from the grid.
void BallBackend::touchBalls(std::uint32_t i, std::uint32_t j) {
  const ShapeKey ka = balls_[i], kb = balls_[j];
  const Shape& a = shapes_[ka];
  const Shape& b = shapes_[kb];
  if (a.trigger || b.trigger || a.body == b.body) {
    touch(ka, kb);
    return;
  }
  const std::uint32_t da = bodies_[a.body].dense, db = bodies_[b.body].dense;
  const bool awakeA = !(flags_[da] & kSleeping), awakeB = !(flags_[db] & kSleeping);
  if (!awakeA && !awakeB) return;
  if ((collides_[a.layer] & layerBit(b.layer)) == 0) return;
  ContactPoint p;
  if (holds(locks_[da], AxisLock::PositionZ) && holds(locks_[db], AxisLock::PositionZ)) {
    if (!planarContact(a, b, p)) return;
  } else if (!shapes::sphereSphere(a.centre, a.radius, b.centre, b.radius, kSpeculativeDistance,
                                   p)) {
    return;
  }
  if (p.separation <= 0) {
    if (!awakeA) wakeSoon(da);
    if (!awakeB) wakeSoon(db);
  }
  addContact(ka, kb, p);
}

// Balls held in their z planes can only part within them: they touch as the circles where
// each cuts the other's plane, and the contact pushes along x and y alone.
bool BallBackend::planarContact(const Shape& a, const Shape& b, ContactPoint& p) const {
  const Vec3 d = b.centre - a.centre;
  const float reach = a.radius + b.radius;
  const float planar = reach * reach - d.z * d.z;
  if (planar <= 0) return false;
  const float flatReach = std::sqrt(planar);
  const float distSq = d.x * d.x + d.y * d.y;
  const float limit = flatReach + kSpeculativeDistance;
  if (distSq > limit * limit) return false;
  const float dist = std::sqrt(distSq);
  p.normal = dist > 1e-9f ? Vec3{d.x / dist, d.y / dist, 0} : Vec3{1, 0, 0};
  p.separation = dist - flatReach;
  p.point = a.centre + p.normal * (0.5f * dist) + Vec3{0, 0, 0.5f * d.z};
  p.feature = 0;
  return true;
}

void BallBackend::touch(ShapeKey ka, ShapeKey kb) {
  const Shape& a = shapes_[ka];
  const Shape& b = shapes_[kb];
  if (a.body == b.body && a.body != kNoKey) return;
  if (a.body == kNoKey && b.body == kNoKey) return;
  if ((collides_[a.layer] & layerBit(b.layer)) == 0) return;
  if (a.trigger || b.trigger) {
    // Triggers see sleeping bodies too, and never push.
    if (overlaps(a, b))
      report_->overlaps.push_back(a.trigger ? TriggerOverlap{ka, kb} : TriggerOverlap{kb, ka});
    return;
  }
  const std::uint32_t da = denseOf(a), db = denseOf(b);
  const bool dynA = isDynamic(a), dynB = isDynamic(b);
  if (!dynA && !dynB) return;
  const bool awakeA = awakeDynamic(da), awakeB = awakeDynamic(db);
  // What may wake the other side: an awake body, a pushing kinematic body, a moved static.
  const bool stirsA = awakeA || (flags_[da] & kPushing) || a.moved;
  const bool stirsB = awakeB || (flags_[db] & kPushing) || b.moved;
  if (!awakeA && !awakeB && !stirsA && !stirsB) return;
  ContactPoint points[shapes::kMaxBoxPoints];
  const int n = contactPoints(a, b, points);
  bool touching = false;
  for (int i = 0; i < n; ++i)
    touching = touching || points[i].separation <= 0;
  if (touching) {
    if (dynA && !awakeA && stirsB) wakeSoon(da);
    if (dynB && !awakeB && stirsA) wakeSoon(db);
  }
  if (!awakeA && !awakeB) return;
  for (int i = 0; i < n; ++i)
    addContact(ka, kb, points[i], static_cast<std::uint32_t>(n));
}

bool BallBackend::overlaps(const Shape& a, const Shape& b) const {
  if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Sphere) {
    return shapes::spheresOverlap(a.centre, a.radius, b.centre, b.radius);
  }
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) {
    return shapes::boxesOverlap(boxOf(a), boxOf(b));
  }
  const Shape& box = a.kind == ShapeKind::Box ? a : b;
  const Shape& ball = a.kind == ShapeKind::Box ? b : a;
  return shapes::boxOverlapsSphere(boxOf(box), ball.centre, ball.radius);
}

// Points with normals from a to b.
int BallBackend::contactPoints(const Shape& a, const Shape& b, ContactPoint* out) const {
  if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Sphere) {
    return shapes::sphereSphere(a.centre, a.radius, b.centre, b.radius, kSpeculativeDistance,
                                out[0])
               ? 1
               : 0;
  }
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) {
    return shapes::boxBox(boxOf(a), boxOf(b), kSpeculativeDistance, out);
  }
  if (a.kind == ShapeKind::Box) {
    return shapes::boxSphere(boxOf(a), b.centre, b.radius, kSpeculativeDistance, out[0]) ? 1 : 0;
  }
  if (!shapes::boxSphere(boxOf(b), a.centre, a.radius, kSpeculativeDistance, out[0])) return 0;
  out[0].normal = -out[0].normal;
  return 1;
}

// Contacts are kept with the lower shape key first, so that a pair met in either order finds
// its impulses of the last step.
void BallBackend::addContact(ShapeKey ka, ShapeKey kb, const ContactPoint& p,
                             std::uint32_t points) {
  SolverContact c;
  c.points = points;
  Vec3 normal = p.normal;
  if (kb < ka) {
    std::swap(ka, kb);
    normal = -normal;
  }
  const std::uint64_t key = (std::uint64_t{ka} << 36) ^ (std::uint64_t{kb} << 5) ^
                            static_cast<std::uint64_t>(p.feature) ^ (std::uint64_t{1} << 63);
  ++report_->contacts;
  const Shape& sa = shapes_[ka];
  const Shape& sb = shapes_[kb];
  if ((sa.body == kNoKey || isPlainBall(sa)) && (sb.body == kNoKey || isPlainBall(sb))) {
    BallContact& bc = ballContacts_.emplace_back();
    bc.a = denseOf(sa);
    bc.b = denseOf(sb);
    bc.key = key;
    bc.normal = normal;
    tangents(normal, bc.t1, bc.t2);
    bc.reachA = sa.body == kNoKey ? 0 : dot(p.point - position_[bc.a], normal);
    bc.reachB = sb.body == kNoKey ? 0 : dot(position_[bc.b] - p.point, normal);
    bc.separation = p.separation + kLinearSlop;
    return;
  }
  c.a = denseOf(sa);
  c.b = denseOf(sb);
  c.key = key;
  c.dir[0] = normal;
  tangents(normal, c.dir[1], c.dir[2]);
  c.armA[0] = p.point - position_[c.a];  // arms for now; crossed in prepareContacts
  c.armB[0] = p.point - position_[c.b];
  c.separation = p.separation + kLinearSlop;
  contacts_.push_back(c);
}

// A ball the short contact serves: a sphere round its dynamic body's centre, free to turn.
bool BallBackend::isPlainBall(const Shape& s) const {
  if (s.kind != ShapeKind::Sphere || !(s.local.position == Vec3{}) || !isDynamic(s)) return false;
  const Body& b = bodies_[s.body];
  const Vec3 i = b.inverseInertia;
  return (b.locks & AxisLock::Rotation) == AxisLock::None && i.x == i.y && i.y == i.z;
}

// Balls and bodies that a wake box reaches take part in this step.
void BallBackend::runWakeBoxes() {
  for (const Bounds& box : wakeBoxes_) {
    ballGrid_.forEachIn(box, [&](std::uint32_t i) {
      const Shape& s = shapes_[balls_[i]];
      if (shapes::boundsOverlap(box, s.bounds)) wake(denseOf(s));
    });
    for (ShapeKey key : others_) {
      const Shape& s = shapes_[key];
      if (isDynamic(s) && shapes::boundsOverlap(box, s.bounds)) wake(denseOf(s));
    }
  }
  wakeBoxes_.clear();
}

// Sleepers touched by something awake wake in this very step, with everything asleep that
// touches them in turn, so that a resting pile wakes as a whole. Their contacts with what was
// awake were made in the first pass; the rest are made here, each pair once.
void BallBackend::joinWoken() {
  for (std::size_t i = 0; i < woken_.size(); ++i) {
    const std::uint32_t d = woken_[i];
    flags_[d] = static_cast<std::uint8_t>((flags_[d] & ~kSleeping) | kJoined);
    for (ShapeKey s = bodies_[keyOf_[d]].firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
      if (!shapes_[s].trigger) touchNear(s);
    }
  }
  for (std::uint32_t d : woken_) {
    flags_[d] &= static_cast<std::uint8_t>(~(kWoken | kJoined));
    idle_[d] = 0;
  }
  woken_.clear();
}

// Pairs of a just woken shape with what was not awake: fixed shapes, and sleepers not yet
// joined.
void BallBackend::touchNear(ShapeKey key) {
  const Shape& s = shapes_[key];
  const Bounds reach = shapes::grown(s.bounds, 2 * kSpeculativeDistance);
  auto consider = [&](ShapeKey other) {
    const Shape& o = shapes_[other];
    if (o.trigger || o.body == s.body) return;
    if (isDynamic(o)) {
      const std::uint8_t f = flags_[denseOf(o)];
      const bool wasAwake = !(f & kSleeping) && !(f & kWoken);
      if (wasAwake || (f & kJoined)) return;
    }
    if (shapes::boundsOverlap(reach, o.bounds)) touch(key, other);
  };
  ballGrid_.forEachIn(reach, [&](std::uint32_t i) { consider(balls_[i]); });
  shapeGrid_.forEachNear(reach, [&](std::uint32_t o) { consider(others_[o]); });
}

// The masses the solver sees this step: none for the world, kinematic and sleeping bodies.
void BallBackend::prepareBodies() {
  const std::size_t n = keyOf_.size();
  inverseMass_.resize(n);
  inverseInertia_.resize(n);
  pull_.resize(n);
  turned_.resize(n);
  spin_.resize(n);
  awake_.clear();
  moving_.clear();
  for (std::uint32_t d = 1; d < n; ++d) {
    moved_[d] = {};
    turned_[d] = {};
    group_[d] = d;
    if (flags_[d] & kPushing) moving_.push_back(d);
    if (!awakeDynamic(d)) {
      inverseMass_[d] = {};
      inverseInertia_[d] = {};
      spin_[d] = 0;
      continue;
    }
    awake_.push_back(d);
    moving_.push_back(d);
    pull_[d] = freeMotion(gravity_ + force_[d] / mass_[d], locks_[d]);
    const Body& b = bodies_[keyOf_[d]];
    const float im = 1 / mass_[d];
    inverseMass_[d] = freeMotion({im, im, im}, locks_[d]);
    const Vec3 ii = b.inverseInertia;
    const Mat3 world = (ii.x == ii.y && ii.y == ii.z) ? diagonal(ii) : rotated(ii, rotation_[d]);
    inverseInertia_[d] = withoutAxes(world, locks_[d]);
    spin_[d] = inverseInertia_[d].row[0].x;
    velocity_[d] = freeMotion(velocity_[d], locks_[d]);
    angular_[d] = freeTurn(angular_[d], locks_[d]);
  }
}

void BallBackend::prepareContacts() {
  prepareBallContacts();
  warm_.rewind();
  for (SolverContact& c : contacts_) {
    const Vec3 ra = c.armA[0], rb = c.armB[0];
    const Vec3 ima = inverseMass_[c.a], imb = inverseMass_[c.b];
    for (int r = 0; r < 3; ++r) {
      const Vec3 d = c.dir[r];
      c.armA[r] = cross(ra, d);
      c.armB[r] = cross(rb, d);
      c.turnA[r] = inverseInertia_[c.a] * c.armA[r];
      c.turnB[r] = inverseInertia_[c.b] * c.armB[r];
      const float k = dot(d, scaled(ima, d)) + dot(d, scaled(imb, d)) + dot(c.armA[r], c.turnA[r]) +
                      dot(c.armB[r], c.turnB[r]);
      c.mass[r] = k > 0 ? 1 / k : 0;
    }
    if (const Warm* w = warm_.find(c.key)) {
      c.warm[0] = w->normal;
      c.warm[1] = dot(w->friction, c.dir[1]);
      c.warm[2] = dot(w->friction, c.dir[2]);
    }
    // Group the bodies that touch, for sleeping together.
    if (awakeDynamic(c.a) && awakeDynamic(c.b)) {
      const std::uint32_t ga = findRoot(c.a), gb = findRoot(c.b);
      if (ga != gb) group_[std::max(ga, gb)] = std::min(ga, gb);
    }
  }
}

void BallBackend::prepareBallContacts() {
  ballWarm_.rewind();
  for (BallContact& c : ballContacts_) {
    const Vec3 ima = inverseMass_[c.a], imb = inverseMass_[c.b];
    const float turn = spin_[c.a] * c.reachA * c.reachA + spin_[c.b] * c.reachB * c.reachB;
    const Vec3 dirs[3] = {c.normal, c.t1, c.t2};
    for (int r = 0; r < 3; ++r) {
      const Vec3 d = dirs[r];
      const float k = dot(d, scaled(ima, d)) + dot(d, scaled(imb, d)) + (r ? turn : 0);
      c.mass[r] = k > 0 ? 1 / k : 0;
    }
    if (const Warm* w = ballWarm_.find(c.key)) {
      c.warm[0] = w->normal;
      c.warm[1] = dot(w->friction, c.t1);
      c.warm[2] = dot(w->friction, c.t2);
    }
    if (awakeDynamic(c.a) && awakeDynamic(c.b)) {
      const std::uint32_t ga = findRoot(c.a), gb = findRoot(c.b);
      if (ga != gb) group_[std::max(ga, gb)] = std::min(ga, gb);
    }
  }
}

std::uint32_t BallBackend::findRoot(std::uint32_t d) {
  while (group_[d] != d) {
    group_[d] = group_[group_[d]];
    d = group_[d];
  }
  return d;
}

void BallBackend::integrateVelocities(float h) {
  for (std::uint32_t d : awake_)
    velocity_[d] += pull_[d] * h;
}

// The first sub-step starts from the last step's impulses, the others from what the sub-steps
// before them found.
void BallBackend::warmStart(bool fromLastStep) {
  for (BallContact& c : ballContacts_) {
    if (fromLastStep) std::copy(std::begin(c.warm), std::end(c.warm), std::begin(c.impulse));
    const Vec3 p = c.normal * c.impulse[0] + c.t1 * c.impulse[1] + c.t2 * c.impulse[2];
    velocity_[c.a] -= scaled(inverseMass_[c.a], p);
    velocity_[c.b] += scaled(inverseMass_[c.b], p);
    // The friction impulses turn each ball about n × t.
    const Vec3 turn = c.t2 * c.impulse[1] - c.t1 * c.impulse[2];
    angular_[c.a] -= turn * (spin_[c.a] * c.reachA);
    angular_[c.b] -= turn * (spin_[c.b] * c.reachB);
  }
  for (SolverContact& c : contacts_) {
    if (fromLastStep) std::copy(std::begin(c.warm), std::end(c.warm), std::begin(c.impulse));
    Vec3 p = c.dir[0] * c.impulse[0] + c.dir[1] * c.impulse[1] + c.dir[2] * c.impulse[2];
    velocity_[c.a] -= scaled(inverseMass_[c.a], p);
    velocity_[c.b] += scaled(inverseMass_[c.b], p);
    for (int r = 0; r < 3; ++r) {
      angular_[c.a] -= c.turnA[r] * c.impulse[r];
      angular_[c.b] += c.turnB[r] * c.impulse[r];
    }
  }
}

// Soft contacts: overlap is undone like a stiff damped spring, and the relax pass (no bias)
// takes back the velocity the push added. The points of one box pair are taken in turn one
// way and then the other, so that a box resting on an edge is pushed evenly along it.
void BallBackend::solveContacts(float h, bool useBias) {
  const float omega = 2 * kPi * std::min(kContactHertz, kMaxHertzPerSubstepRate / h);
  const float a1 = 2 * kContactDampingRatio + h * omega;
  const float a2 = h * omega * a1;
  const float a3 = 1 / (1 + a2);
  const Softness soft{omega / a1, a2 * a3, a3, 1 / h, useBias};
  for (std::size_t i = 0; i < contacts_.size();) {
    const std::uint32_t n = contacts_[i].points;
    if (n == 1) {
      solvePoint(contacts_[i], soft);
      ++i;
      continue;
    }
    // The points of a box pair forwards, then backwards.
    for (std::uint32_t k = 0; k < 2 * n; ++k)
      solvePoint(contacts_[i + (k < n ? k : 2 * n - 1 - k)], soft);
    i += n;
  }
  for (BallContact& c : ballContacts_)
    solveBall(c, soft);
}

// As solvePoint, with the arms along the normal: the normal row turns nothing, and the
// friction rows turn the balls about n × t.
inline void BallBackend::solveBall(BallContact& c, const Softness& soft) {
  Vec3 va = velocity_[c.a], vb = velocity_[c.b];
  Vec3 wa = angular_[c.a], wb = angular_[c.b];
  const Vec3 ima = inverseMass_[c.a], imb = inverseMass_[c.b];
  {
    const float s = c.separation + dot(moved_[c.b] - moved_[c.a], c.normal);
    float bias = 0, massScale = 1, impulseScale = 0;
    if (s > 0) {
      bias = s * soft.inverseH;
    } else if (soft.useBias) {
      bias = std::max(soft.biasRate * s, -kMaxPushOut);
      massScale = soft.massScale;
      impulseScale = soft.impulseScale;
    }
    const float vn = dot(vb - va, c.normal);
    const float lambda = -c.mass[0] * massScale * (vn + bias) - impulseScale * c.impulse[0];
    const float total = std::max(c.impulse[0] + lambda, 0.0f);
    const Vec3 p = c.normal * (total - c.impulse[0]);
    va -= scaled(ima, p);
    vb += scaled(imb, p);
    c.impulse[0] = total;
  }
  const float limit = kFriction * c.impulse[0];
  const float ta = spin_[c.a] * c.reachA, tb = spin_[c.b] * c.reachB;
  {
    const float vt = dot(vb - va, c.t1) - c.reachB * dot(wb, c.t2) - c.reachA * dot(wa, c.t2);
    const float total = std::clamp(c.impulse[1] - c.mass[1] * vt, -limit, limit);
    const float lambda = total - c.impulse[1];
    c.impulse[1] = total;
    const Vec3 p = c.t1 * lambda;
    va -= scaled(ima, p);
    vb += scaled(imb, p);
    wa -= c.t2 * (ta * lambda);
    wb -= c.t2 * (tb * lambda);
  }
  {
    const float vt = dot(vb - va, c.t2) + c.reachB * dot(wb, c.t1) + c.reachA * dot(wa, c.t1);
    const float total = std::clamp(c.impulse[2] - c.mass[2] * vt, -limit, limit);
    const float lambda = total - c.impulse[2];
    c.impulse[2] = total;
    const Vec3 p = c.t2 * lambda;
    va -= scaled(ima, p);
    vb += scaled(imb, p);
    wa += c.t1 * (ta * lambda);
    wb += c.t1 * (tb * lambda);
  }
  velocity_[c.a] = va;
  velocity_[c.b] = vb;
  angular_[c.a] = wa;
  angular_[c.b] = wb;
}

// One point: the normal row, then friction within the cone the normal impulse allows.
inline void BallBackend::solvePoint(SolverContact& c, const Softness& soft) {
  Vec3 va = velocity_[c.a], vb = velocity_[c.b];
  Vec3 wa = angular_[c.a], wb = angular_[c.b];
  const Vec3 ima = inverseMass_[c.a], imb = inverseMass_[c.b];
  auto push = [&](int row, float lambda) {
    const Vec3 p = c.dir[row] * lambda;
    va -= scaled(ima, p);
    vb += scaled(imb, p);
    wa -= c.turnA[row] * lambda;
    wb += c.turnB[row] * lambda;
  };
  {
    const float s = c.separation + dot(moved_[c.b] - moved_[c.a], c.dir[0]);
    float bias = 0, massScale = 1, impulseScale = 0;
    if (s > 0) {
      bias = s * soft.inverseH;  // not yet touching: may close the gap, no more
    } else if (soft.useBias) {
      bias = std::max(soft.biasRate * s, -kMaxPushOut);
      massScale = soft.massScale;
      impulseScale = soft.impulseScale;
    }
    const float vn = dot(vb - va, c.dir[0]) + dot(wb, c.armB[0]) - dot(wa, c.armA[0]);
    const float lambda = -c.mass[0] * massScale * (vn + bias) - impulseScale * c.impulse[0];
    const float total = std::max(c.impulse[0] + lambda, 0.0f);
    push(0, total - c.impulse[0]);
    c.impulse[0] = total;
  }
  const float limit = kFriction * c.impulse[0];
  for (int row = 1; row < 3; ++row) {
    const float vt = dot(vb - va, c.dir[row]) + dot(wb, c.armB[row]) - dot(wa, c.armA[row]);
    const float total = std::clamp(c.impulse[row] - c.mass[row] * vt, -limit, limit);
    push(row, total - c.impulse[row]);
    c.impulse[row] = total;
  }
  velocity_[c.a] = va;
  velocity_[c.b] = vb;
  angular_[c.a] = wa;
  angular_[c.b] = wb;
}

// Turns are summed over the sub-steps and applied once, in finishBodies: nothing in a step
// depends on a body's orientation but box corners, which are found before it.
void BallBackend::integratePositions(float h) {
  for (std::uint32_t d : moving_) {
    const Vec3 step = velocity_[d] * h;
    position_[d] += step;
    moved_[d] += step;
    turned_[d] += angular_[d] * h;
  }
}

// Drag, locks held exactly, kinematic bodies at their targets, forces spent.
void BallBackend::finishBodies(float dt) {
  for (std::uint32_t d = 1; d < keyOf_.size(); ++d) {
    Body& b = bodies_[keyOf_[d]];
    if (flags_[d] & kKinematic) {
      if (b.hasTarget) {
        position_[d] = b.target.position;
        rotation_[d] = b.target.rotation;
        b.hasTarget = false;
      }
      continue;
    }
    if (!awakeDynamic(d)) continue;
    force_[d] = {};
    if (!(turned_[d] == Vec3{})) rotation_[d] = integrate(rotation_[d], turned_[d], 1);
    if (b.drag > 0) velocity_[d] = velocity_[d] / (1 + b.drag * dt);
    if (b.angularDrag > 0) angular_[d] = angular_[d] / (1 + b.angularDrag * dt);
    if ((b.locks & AxisLock::Position) != AxisLock::None) {
      Vec3& p = position_[d];
      if (holds(b.locks, AxisLock::PositionX)) p.x = b.lockedAt.x;
      if (holds(b.locks, AxisLock::PositionY)) p.y = b.lockedAt.y;
      if (holds(b.locks, AxisLock::PositionZ)) p.z = b.lockedAt.z;
    }
  }
}

void BallBackend::keepImpulses() {
  ballWarm_.clear();
  for (const BallContact& c : ballContacts_) {
    if (c.impulse[0] == 0 && c.impulse[1] == 0 && c.impulse[2] == 0) continue;
    ballWarm_.put({c.key, c.impulse[0], c.t1 * c.impulse[1] + c.t2 * c.impulse[2]});
  }
  warm_.clear();
  for (const SolverContact& c : contacts_) {
    if (c.impulse[0] == 0 && c.impulse[1] == 0 && c.impulse[2] == 0) continue;
    warm_.put({c.key, c.impulse[0], c.dir[1] * c.impulse[1] + c.dir[2] * c.impulse[2]});
  }
}

// A group of touching bodies sleeps once every one of them has been idle long enough.
// A body still being pushed out of an overlap moves, though its velocity is spent.
void BallBackend::sleepIdleGroups(float dt) {
  const std::size_t n = keyOf_.size();
  const float travelSq = kSleepLinearSpeedSq * dt * dt;
  for (std::uint32_t d = 1; d < n; ++d) {
    if (!awakeDynamic(d)) continue;
    const bool idle = dot(velocity_[d], velocity_[d]) < kSleepLinearSpeedSq &&
                      dot(moved_[d], moved_[d]) < travelSq &&
                      dot(angular_[d], angular_[d]) < kSleepAngularSpeedSq;
    idle_[d] = idle ? static_cast<std::uint16_t>(std::min(idle_[d] + 1, 60000)) : 0;
  }
  // The fewest idle steps in each group, at its root.
  groupIdle_.assign(n, 60000);
  for (std::uint32_t d = 1; d < n; ++d) {
    if (awakeDynamic(d)) {
      const std::uint32_t root = findRoot(d);
      groupIdle_[root] = std::min(groupIdle_[root], idle_[d]);
    }
  }
  for (std::uint32_t d = 1; d < n; ++d) {
    if (awakeDynamic(d) && groupIdle_[findRoot(d)] >= kSleepIdleSteps) {
      flags_[d] |= kSleeping;
      velocity_[d] = {};
      angular_[d] = {};
    }
  }
}

// The bodies that took part in the step, and the shapes that move with them.
void BallBackend::report(StepReport& out) {
  for (std::uint32_t d = 1; d < keyOf_.size(); ++d) {
    const bool kinematic = flags_[d] & kKinematic;
    if (!kinematic && !awakeDynamic(d)) continue;
    const Body& b = bodies_[keyOf_[d]];
    if (kinematic && moved_[d] == Vec3{} && !(flags_[d] & kPushing)) continue;
    for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
      worldPose(shapes_[s]);
    if (kinematic) continue;
    ++out.awakeBodies;
    out.moved.push_back({keyOf_[d], {position_[d], rotation_[d]}});
  }
}

// ---------------------------------------------------------------- bodies

void BallBackend::addBody(BodyKey key, const BodySetup& setup) {
  if (key >= bodies_.size()) bodies_.resize(key + 1);
  Body& b = bodies_[key];
  b = Body{};
  b.dense = static_cast<std::uint32_t>(keyOf_.size());
  b.mass = std::max(setup.mass, 1e-6f);
  b.drag = setup.drag;
  b.angularDrag = setup.angularDrag;
  b.locks = setup.locks;
  b.kinematic = setup.kinematic;
  keyOf_.push_back(key);
  position_.push_back(setup.pose.position);
  rotation_.push_back(setup.pose.rotation);
  velocity_.push_back(setup.kinematic ? Vec3{} : setup.velocity);
  angular_.push_back(setup.kinematic ? Vec3{} : setup.angularVelocity);
  force_.push_back(setup.kinematic ? Vec3{} : setup.pendingForce);
  moved_.push_back({});
  inverseMass_.push_back({});
  inverseInertia_.push_back({});
  mass_.push_back(b.mass);
  locks_.push_back(setup.locks);
  std::uint8_t flags = setup.kinematic ? kKinematic : 0;
  if (!setup.kinematic && setup.sleeping) flags |= kSleeping;
  flags_.push_back(flags);
  idle_.push_back(0);
  group_.push_back(b.dense);
  applyMass(key);
  captureLocks(key);
}

void BallBackend::removeBody(BodyKey key) {
  Body& b = bodies_[key];
  while (b.firstShape != kNoKey)
    removeShape(b.firstShape);
  const std::uint32_t d = b.dense, last = static_cast<std::uint32_t>(keyOf_.size() - 1);
  if (d != last) {
    keyOf_[d] = keyOf_[last];
    position_[d] = position_[last];
    velocity_[d] = velocity_[last];
    angular_[d] = angular_[last];
    force_[d] = force_[last];
    moved_[d] = moved_[last];
    rotation_[d] = rotation_[last];
    inverseMass_[d] = inverseMass_[last];
    inverseInertia_[d] = inverseInertia_[last];
    mass_[d] = mass_[last];
    locks_[d] = locks_[last];
    flags_[d] = flags_[last];
    idle_[d] = idle_[last];
    bodies_[keyOf_[d]].dense = d;
  }
  keyOf_.pop_back();
  position_.pop_back();
  velocity_.pop_back();
  angular_.pop_back();
  force_.pop_back();
  moved_.pop_back();
  rotation_.pop_back();
  inverseMass_.pop_back();
  inverseInertia_.pop_back();
  mass_.pop_back();
  locks_.pop_back();
  flags_.pop_back();
  idle_.pop_back();
  group_.pop_back();
  b.dense = 0;
}

void BallBackend::teleportBody(BodyKey key, const Pose& pose) {
  Body& b = bodies_[key];
  const std::uint32_t d = b.dense;
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
    if (!shapes_[s].trigger) wakeAround(shapes_[s]);
  }
  position_[d] = pose.position;
  rotation_[d] = pose.rotation;
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
    worldPose(shapes_[s]);
  captureLocks(key);
  wake(d);
}

void BallBackend::moveKinematic(BodyKey key, const Pose& pose) {
  Body& b = bodies_[key];
  b.hasTarget = true;
  b.target = pose;
}

Pose BallBackend::bodyPose(BodyKey key) const {
  const std::uint32_t d = bodies_[key].dense;
  return {position_[d], rotation_[d]};
}

Vec3 BallBackend::velocity(BodyKey key) const {
  return velocity_[bodies_[key].dense];
}

void BallBackend::setVelocity(BodyKey key, Vec3 v) {
  const std::uint32_t d = bodies_[key].dense;
  if (flags_[d] & kKinematic) return;
  velocity_[d] = v;
  wake(d);
}

Vec3 BallBackend::angularVelocity(BodyKey key) const {
  return angular_[bodies_[key].dense];
}

void BallBackend::setAngularVelocity(BodyKey key, Vec3 w) {
  const std::uint32_t d = bodies_[key].dense;
  if (flags_[d] & kKinematic) return;
  angular_[d] = w;
  wake(d);
}

void BallBackend::addForce(BodyKey key, Vec3 f) {
  const std::uint32_t d = bodies_[key].dense;
  if (flags_[d] & kKinematic) return;
  force_[d] += f;
  wake(d);
}

void BallBackend::setMass(BodyKey key, float mass) {
  bodies_[key].mass = std::max(mass, 1e-6f);
  applyMass(key);
}

void BallBackend::setDrag(BodyKey key, float drag, float angularDrag) {
  bodies_[key].drag = std::max(drag, 0.0f);
  bodies_[key].angularDrag = std::max(angularDrag, 0.0f);
}

void BallBackend::setKinematic(BodyKey key, bool kinematic) {
  Body& b = bodies_[key];
  const std::uint32_t d = b.dense;
  b.kinematic = kinematic;
  b.hasTarget = false;
  velocity_[d] = {};
  angular_[d] = {};
  force_[d] = {};
  flags_[d] = kinematic ? kKinematic : 0;
  idle_[d] = 0;
}

void BallBackend::setLocks(BodyKey key, AxisLock locks) {
  bodies_[key].locks = locks;
  locks_[bodies_[key].dense] = locks;
  captureLocks(key);
  wake(bodies_[key].dense);
}

void BallBackend::captureLocks(BodyKey key) {
  bodies_[key].lockedAt = position_[bodies_[key].dense];
}

bool BallBackend::sleeping(BodyKey key) const {
  return (flags_[bodies_[key].dense] & (kSleeping | kKinematic)) == kSleeping;
}

void BallBackend::setSleeping(BodyKey key, bool sleeping) {
  const std::uint32_t d = bodies_[key].dense;
  if (flags_[d] & kKinematic) return;
  if (sleeping) {
    velocity_[d] = {};
    angular_[d] = {};
    flags_[d] = static_cast<std::uint8_t>((flags_[d] | kSleeping) & ~kWoken);
  } else {
    wake(d);
  }
}

// The inertia follows the body's first solid shape, or a 1 m ball when it has none.
void BallBackend::applyMass(BodyKey key) {
  Body& b = bodies_[key];
  mass_[b.dense] = b.mass;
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
    const float k = b.mass / 12;
    b.inverseInertia = {1 / (k * (y * y + z * z)), 1 / (k * (x * x + z * z)),
                        1 / (k * (x * x + y * y))};
  } else {
    const float r = solid ? std::max(solid->radius, kMinSize) : 0.5f;
    const float i = 0.4f * b.mass * r * r;
    b.inverseInertia = {1 / i, 1 / i, 1 / i};
  }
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
  s.dense = static_cast<std::uint32_t>(liveShapes_.size());
  liveShapes_.push_back(key);
  if (s.body != kNoKey) {
    // Appended, so the body's first solid shape (its inertia) stays the same.
    ShapeKey* link = &bodies_[s.body].firstShape;
    while (*link != kNoKey)
      link = &shapes_[*link].nextOnBody;
    *link = key;
    applyMass(s.body);
  }
  worldPose(s);
}

void BallBackend::removeShape(ShapeKey key) {
  Shape& s = shapes_[key];
  if (!s.trigger) wakeAround(s);
  if (s.body != kNoKey) {
    Body& b = bodies_[s.body];
    ShapeKey* link = &b.firstShape;
    while (*link != key)
      link = &shapes_[*link].nextOnBody;
    *link = s.nextOnBody;
    applyMass(s.body);
    wake(b.dense);
  }
  if (s.moved) std::erase(movedStatics_, key);
  const ShapeKey last = liveShapes_.back();
  liveShapes_[s.dense] = last;
  shapes_[last].dense = s.dense;
  liveShapes_.pop_back();
  s = Shape{};
}

void BallBackend::setShapePose(ShapeKey key, const Pose& pose) {
  Shape& s = shapes_[key];
  if (s.body == kNoKey && !s.trigger) wakeAround(s);
  s.local = pose;
  worldPose(s);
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
  if (s.body != kNoKey) {
    applyMass(s.body);
    wake(bodies_[s.body].dense);
  }
}

void BallBackend::setShapeLayer(ShapeKey key, int layer) {
  Shape& s = shapes_[key];
  if (!s.trigger) wakeAround(s);
  s.layer = static_cast<std::uint8_t>(layer);
  if (s.body != kNoKey) wake(bodies_[s.body].dense);
}

// Whatever rests against the shape where it stands now must fall or roll again.
void BallBackend::wakeAround(const Shape& s) {
  wakeBoxes_.push_back(shapes::grown(s.bounds, kWakeMargin));
}

// ---------------------------------------------------------------- queries

void BallBackend::overlapBox(Vec3 c, Vec3 h, std::uint32_t layerMask, std::vector<ShapeKey>& out) {
  const shapes::Box box = shapes::makeBox({c, Quat{}}, h);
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

bool BallBackend::queryHits(const Shape& s, const shapes::Box* box, Vec3 centre,
                            float radius) const {
  const Bounds reach = box ? shapes::boxBounds(*box) : shapes::sphereBounds(centre, radius);
  if (!shapes::boundsOverlap(reach, s.bounds)) return false;
  if (s.kind == ShapeKind::Sphere) {
    return box ? shapes::boxOverlapsSphere(*box, s.centre, s.radius)
               : shapes::spheresOverlap(centre, radius, s.centre, s.radius);
  }
  const shapes::Box other = boxOf(s);
  return box ? shapes::boxesOverlap(*box, other) : shapes::boxOverlapsSphere(other, centre, radius);
}

}  // namespace

std::unique_ptr<PhysicsBackend> makeBallBackend() {
  return std::make_unique<BallBackend>();
}

}  // namespace cf
