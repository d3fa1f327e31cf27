#pragma once
// The ball solver's state, shared by its source files: ball_backend.cpp (the interface: bodies,
// shapes, queries), ball_step.cpp (one step up to its contacts) and ball_contacts.cpp (the
// contacts solved, and what follows). Nothing outside the ball solver includes it.
//
// The solver's own words:
// - dense body: a body's index in the packed arrays the step runs over (slot 0 is the world);
//   the key the game holds finds it through Body::dense.
// - sub-step: one of kSubsteps passes of a step; each moves the bodies by a share of the step
//   and solves the contacts twice: the push-out pass (soft springs that undo overlap) and the
//   relax pass (no push, which takes back the velocity the push-out gave).
// - pull: a body's acceleration this step, by gravity and the forces on it.
// - moved: how far a body has travelled in this step's sub-steps so far; a contact's separation
//   follows from it without finding the contact again.
// - turned: a body's rotation vector summed over the sub-steps, applied once at the end.
// - reach: from a ball's centre to the contact point, along the normal.
// - spin: the inverse inertia of a ball that turns alike every way.
// - plain ball: a sphere round its dynamic body's centre, free to turn. Its contacts with other
//   plain balls and with static shapes are ball contacts, the short kind, solved four at a time
//   in batches whose lanes move no body twice; every other contact is the general kind.
// - warm start: a contact starts from the impulses it ended the last step with, found by its key.
// - let go: a kinematic body made dynamic where it stands. The overlaps it
//   then starts in are placed, not struck: they are pushed apart gently, and start cold.
// - slop: the overlap left at rest, so that resting contacts stay made from step to step.
// - idle: slow enough to sleep; a group (the bodies that touch, through one another) sleeps
//   when all of it has been idle long enough.
// - sleeper, woken, joined: a sleeping body; one that something awake touched in this step;
//   one woken whose contacts are made, so that it takes part in this very step.
// - pushing: a kinematic body moved towards a target in this step; it, an awake body or a
//   static shape the game moved is what stirs (wakes) a sleeper.
// - wake box: bounds where a shape left or changed; whatever rests there wakes at the next step.

#include <cstdint>
#include <vector>

#include "platform/physics/ball_grid.h"
#include "platform/physics/ball_tuning.h"
#include "platform/physics/physics_backend.h"
#include "platform/physics/shape_tests.h"

namespace cf::ball_solver {

using shapes::Bounds;
using shapes::ContactPoint;

inline constexpr float kMinSize = 1e-4f;
inline constexpr std::uint32_t kWorld = 0;  // the dense slot standing for the static world
inline constexpr std::uint32_t kNoRecord = ~0u;

/// A symmetric 3 × 3 matrix: inverse inertia in world axes.
struct Mat3 {
  Vec3 row[3];
  Vec3 operator*(Vec3 v) const { return {dot(row[0], v), dot(row[1], v), dot(row[2], v)}; }
};

/// What the solver reads and writes of a body while it solves contacts, in one cache line.
/// Each vector fills 16 bytes, so that four bodies load as four rows and turn into lanes.
struct alignas(64) Motion {
  Vec3 velocity{};  // m/s
  float spin = 0;   // inverse inertia of a plain ball (isotropic), else 0
  Vec3 angular{};   // rad/s
  float unused0 = 0;
  Vec3 inverseMass{};  // per axis, 0 on locked axes and for bodies that do not move
  float unused1 = 0;
  Vec3 moved{};  // m, travelled in the sub-steps so far
  float unused2 = 0;
};
static_assert(sizeof(Motion) == 64 && sizeof(Vec3) == 12);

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
/// arms along the normal, so that it needs a third of the general contact's numbers. The
/// solver works on it in its batch.
struct BallContact {
  std::uint32_t a = 0, b = 0;  // dense bodies; kWorld for a static shape
  std::uint64_t key = 0;
  Vec3 normal;
  float reachA = 0, reachB = 0;  // m from each centre to the point, along the normal
  float separation = 0;          // at the start of the step, slop included
  std::uint32_t lane = 0;        // its batch times four plus its lane there
};

/// Four ball contacts solved at once, one in each lane; no body that moves is in two lanes.
/// Lanes past `count` stand for nothing: the world against the world. What follows from the
/// bodies (inverse masses, spin) and from the normal (the second friction direction) is taken
/// again in each pass rather than stored, which keeps a batch within a few cache lines.
struct alignas(16) BallBatch {
  std::uint32_t count = 0;
  std::uint8_t movingA = 0, movingB = 0;  // bit k: lane k's body moves
  std::uint8_t warmed = 0;                // bit k: lane k starts from the last step's impulses
  std::uint8_t placed = 0;                // bit k: lane k's overlap was placed, not struck
  std::uint32_t a[4] = {}, b[4] = {};
  float nx[4] = {}, ny[4] = {}, nz[4] = {};
  float tx[4] = {}, ty[4] = {}, tz[4] = {};  // the first friction direction
  float reachA[4] = {}, reachB[4] = {};
  float mass[3][4] = {};
  float impulse[3][4] = {};  // from the last step's until the first sub-step has run
  float separation[4] = {};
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
    std::uint32_t dense = 0;  // index in liveShapes_; its centre is in records_ there
    // Where a box stands this step (world). A sphere needs no more than its centre.
    Quat rotation;
    Bounds bounds;
  };
  /// A body's facts that the step reads for every awake body, by dense body: a copy of the
  /// Body's, which is scattered by key, kept alike by syncFacts.
  struct BodyFacts {
    Vec3 inverseInertia{1, 1, 1};  // body axes
    float drag = 0, angularDrag = 0;
    ShapeKey firstShape = kNoKey;
    Vec3 lockedAt;
    std::uint32_t soleBall = kNoRecord;  // the record of its one shape, a sphere at its centre
  };
  /// What the list of shapes at the start of a step reads of a live shape, packed, by its
  /// index in liveShapes_: the game's work between steps leaves little of the solver in the
  /// cache, and reading this in order costs a fraction of the scattered shapes and bodies.
  struct ShapeRecord {
    Vec3 centre;  // where it stands (world)
    float radius = 0;
    ShapeKey key = kNoKey;
    std::uint32_t body = kWorld;  // dense body, kWorld when static
    std::uint8_t layer = 0;
    bool sphere = false;
    bool trigger = false;
    bool round = false;  // a sphere round its body's centre, on a body that turns alike every way
  };
  /// What the pair search reads of a ball, packed: by its index in the ball grid, and again in
  /// the grid's cell order.
  struct BallItem {
    Vec3 centre;
    float radius = 0;
    std::uint32_t dense = 0;
    ShapeKey key = kNoKey;
    std::uint8_t layer = 0;
    bool solid = true;   // not a trigger
    bool plain = false;  // isPlainBall: its contacts with balls and statics are ball contacts
    bool zLocked = false;
  };
  /// What the pair search reads of a shape other than a ball, packed, by its index in the
  /// shape grid.
  struct OtherItem {
    ShapeKey key = kNoKey;
    std::uint32_t body = kWorld;  // dense body, kWorld when static
    std::uint8_t layer = 0;
    bool trigger = false;
  };
  /// One side of a contact the short way: its dense body (kWorld for a static shape), its shape
  /// and where the body stands.
  struct ContactSide {
    std::uint32_t dense;
    ShapeKey key;
    Vec3 centre;
  };
  // Flags of a dense body.
  enum : std::uint8_t {
    kKinematic = 1,
    kSleeping = 2,
    kWoken = 4,         // asleep when the step began, woken by a contact in it
    kPushing = 8,       // kinematic, moving in this step
    kJoined = 16,       // woken, and its contacts made
    kLetGo = 32,        // made dynamic where it stood; its deep overlaps were placed, not struck
    kPlacedTouch = 64,  // let go, and in a placed overlap in this step
  };

  // Steps, in the order they run.
  void startKinematics(float dt);
  void placeShapes();
  void findPairs();
  /// Two balls from the grid that may touch (their centres are near enough).
  void touchBalls(const BallItem& a, const BallItem& b);
  /// A ball and a shape from the shape grid whose bounds meet: touch() for them, told by what
  /// the grids keep of both, so that the ball's scattered shape and body are not read.
  void touchShape(const OtherItem& other, const BallItem& ball);
  void touch(ShapeKey a, ShapeKey b);
  bool planarContact(Vec3 a, float ra, Vec3 b, float rb, float reach, ContactPoint& p) const;
  bool overlaps(const Shape& a, const Shape& b) const;
  int contactPoints(const Shape& a, const Shape& b, ContactPoint* out) const;
  /// One of `points` points of the pair.
  void addContact(ShapeKey a, ShapeKey b, const ContactPoint& p, std::uint32_t points = 1);
  /// The same for two plain balls.
  void addBallContact(const BallItem& a, const BallItem& b, const ContactPoint& p);
  /// A ball contact between a plain ball and a plain ball or a static shape.
  void addShortContact(const ContactSide& first, const ContactSide& second, const ContactPoint& p);
  static std::uint64_t contactKey(ShapeKey first, ShapeKey second, std::uint32_t feature) {
    return (std::uint64_t{first} << 36) ^ (std::uint64_t{second} << 5) ^
           static_cast<std::uint64_t>(feature) ^ (std::uint64_t{1} << 63);
  }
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
    float placedBiasRate, placedMassScale, placedImpulseScale;  // the same for placed overlaps
  };
  void solveContacts(float h, bool useBias);
  void solvePoint(SolverContact& c, const Softness& soft);
  /// Ball contacts into batches, with their masses and the last step's impulses.
  void batchBallContacts();
  void finishBatch(BallBatch& batch, const Vec3* friction) const;
  void warmStartBatches();
  void solveBatches(const Softness& soft);
  template <bool kPushOut>
  void solveBatchesWith(const Softness& soft);
  bool isPlainBall(const Shape& s) const;
  void integratePositions(float h);
  void endPlacedOverlaps();
  void takeMotion();
  void finishBodies(float dt);
  void keepImpulses();
  void sleepIdleGroups(float dt);
  void report(StepReport& report);

  // Helpers.
  std::uint32_t denseOf(const Shape& s) const {
    return s.body == kNoKey ? kWorld : bodies_[s.body].dense;
  }
  bool isDynamic(const Shape& s) const {
    return s.body != kNoKey && !(dense_.flags[bodies_[s.body].dense] & kKinematic);
  }
  bool awakeDynamic(std::uint32_t d) const {
    return d != kWorld && !(dense_.flags[d] & (kKinematic | kSleeping));
  }
  /// Velocities the solver found for a body; the world, kinematic and sleeping bodies keep
  /// theirs, and writing them would chain every contact with them into one long wait.
  void store(std::uint32_t d, Vec3 v, Vec3 w) {
    if (!awakeDynamic(d)) return;
    motion_[d].velocity = v;
    motion_[d].angular = w;
  }
  void wake(std::uint32_t d);
  void wakeSoon(std::uint32_t d);
  /// An awake dynamic body moving fast enough to wake a sleeping ball it meets.
  bool moving(std::uint32_t d) const {
    return awakeDynamic(d) &&
           dot(dense_.velocity[d], dense_.velocity[d]) > ball_tuning::kWakeSpeedSq;
  }
  void wakeAround(const Shape& s);
  void wakeAll();
  void applyMass(BodyKey key);
  void captureLocks(BodyKey key);
  void syncFacts(BodyKey key);
  void worldPose(Shape& s);
  /// The same, for a shape of dense body `d`.
  void worldPose(Shape& s, std::uint32_t d);
  /// Writes the shape's record from the shape and its body.
  void refreshRecord(const Shape& s);
  void refreshRecords(const Body& b);
  Vec3 centreOf(const Shape& s) const { return records_[s.dense].centre; }
  Bounds boundsOf(const Shape& s) const {
    return s.kind == ShapeKind::Sphere ? shapes::sphereBounds(centreOf(s), s.radius) : s.bounds;
  }
  shapes::Box boxOf(const Shape& s) const {
    return shapes::makeBox({centreOf(s), s.rotation}, s.half);
  }
  bool queryHits(const Shape& s, const shapes::Box* box, Vec3 centre, float radius) const;
  void groupTouching();
  std::uint32_t findRoot(std::uint32_t d);

  Vec3 gravity_{0, -9.81f, 0};
  std::uint32_t collides_[kLayerCount];

  std::vector<Body> bodies_;   // by key
  std::vector<Shape> shapes_;  // by key
  std::vector<ShapeKey> liveShapes_;
  std::vector<ShapeRecord> records_;  // by index in liveShapes_

  /// The bodies in the simulation by dense index, one array per fact so that each pass of the
  /// step reads only what it needs; slot 0 is the world (no mass, never moves). A body is added
  /// at the end and removed by moving the last one into its place.
  struct DenseBodies {
    std::vector<BodyKey> key;
    std::vector<Vec3> position, velocity, angular, force;
    std::vector<Vec3> moved;  // m, travelled in the last step
    std::vector<Quat> rotation;
    std::vector<Mat3> inverseInertia;  // this step, world axes
    std::vector<float> mass;
    std::vector<BodyFacts> facts;
    std::vector<AxisLock> locks;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint16_t> idle;   // steps in a row it has been idle
    std::vector<std::uint32_t> group;  // union-find of touching awake bodies, when one may sleep

    std::uint32_t size() const { return static_cast<std::uint32_t>(key.size()); }
    /// Appends a body with every fact at its default; returns its dense index.
    std::uint32_t add(BodyKey body);
    /// Moves the last body into `d`'s place; returns the key of the body now at `d`, or kNoKey
    /// when `d` was the last.
    BodyKey remove(std::uint32_t d);

   private:
    template <class F>
    void forEachArray(F&& f) {
      f(key), f(position), f(velocity), f(angular), f(force), f(moved), f(rotation);
      f(inverseInertia), f(mass), f(facts), f(locks), f(flags), f(idle), f(group);
    }
  };
  DenseBodies dense_;
  std::vector<Motion> motion_;            // this step, by dense body
  std::vector<Vec3> pull_;                // this step: acceleration by gravity and forces
  std::vector<Vec3> turned_;              // this step: rotation vector summed over the sub-steps
  std::vector<std::uint32_t> awake_;      // this step: awake dynamic bodies
  std::vector<std::uint32_t> kinematic_;  // this step: kinematic bodies
  std::vector<std::uint32_t> moving_;     // this step: those and pushing kinematic bodies
  std::vector<std::uint16_t> groupIdle_;

  // Per step.
  std::vector<ShapeKey> balls_;  // spheres of dynamic bodies
  std::vector<BallItem> ballItems_;
  std::vector<BallItem> ballsByCell_;  // ballItems_ in the ball grid's cell order
  std::vector<Vec3> ballCentres_;
  std::vector<OtherItem> others_;
  std::vector<std::uint32_t> bodiedOthers_;  // indices in others_ of shapes on bodies
  std::vector<Bounds> otherBounds_;
  BallGrid ballGrid_;
  ShapeGrid shapeGrid_;
  std::vector<Bounds> wakeBoxes_;
  std::vector<std::uint32_t> woken_;  // dense bodies woken by contacts in this step
  std::vector<ShapeKey> movedStatics_;
  std::vector<SolverContact> contacts_;
  std::vector<BallContact> ballContacts_;
  std::vector<BallBatch> ballBatches_;
  std::vector<Vec3> warmFriction_;    // by lane, while batching: the last step's friction impulse
  std::vector<std::uint8_t> inOpen_;  // by dense body, while batching: the open batches it is in
  WarmCache warm_;
  WarmCache ballWarm_;
  StepReport* report_ = nullptr;
  float maxBallRadius_ = 0;
  bool anyLetGo_ = false;  // some body still carries kLetGo
};

}  // namespace cf::ball_solver
