#include "platform/physics/ball_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/portable_math.h"
#include "platform/physics/ball_tuning.h"

namespace cf::ball_solver {

using namespace ball_tuning;
namespace {

// Two unit vectors across `n`; ball contacts get the same ones, four at a time, with their batch.
void tangents(Vec3 n, Vec3& t1, Vec3& t2) {
  t1 = std::fabs(n.x) < 0.57735f ? Vec3{0, n.z, -n.y} : Vec3{n.y, -n.x, 0};
  t1 = t1.normalized();
  t2 = cross(n, t1);
}

}  // namespace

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
  takeMotion();
  finishBodies(dt);
  keepImpulses();
  endPlacedOverlaps();
  report(out);
  sleepIdleGroups(dt);
  report_ = nullptr;
}

// A body let go keeps its placed overlaps soft until a step finds none of them deep.
void BallBackend::endPlacedOverlaps() {
  if (!anyLetGo_) return;
  anyLetGo_ = false;
  for (std::uint32_t d = 1; d < dense_.size(); ++d) {
    if (!(dense_.flags[d] & kLetGo)) continue;
    if (dense_.flags[d] & kPlacedTouch) {
      anyLetGo_ = true;
      dense_.flags[d] &= static_cast<std::uint8_t>(~kPlacedTouch);
    } else {
      dense_.flags[d] &= static_cast<std::uint8_t>(~kLetGo);
    }
  }
  dense_.flags[kWorld] &= static_cast<std::uint8_t>(~kPlacedTouch);
}

// Kinematic bodies get the velocity that reaches their target in this step.
void BallBackend::startKinematics(float dt) {
  kinematic_.clear();
  for (std::uint32_t d = 1; d < dense_.size(); ++d) {
    if (!(dense_.flags[d] & kKinematic)) continue;
    kinematic_.push_back(d);
    Body& b = bodies_[dense_.key[d]];
    dense_.flags[d] &= static_cast<std::uint8_t>(~kPushing);
    dense_.velocity[d] = {};
    dense_.angular[d] = {};
    if (!b.hasTarget) continue;
    const Vec3 travel = b.target.position - dense_.position[d];
    if (dot(travel, travel) > kJumpSpeed * kJumpSpeed * dt * dt) {
      // Game code put it somewhere else (a reset), rather than moving it along.
      dense_.position[d] = b.target.position;
      dense_.rotation[d] = b.target.rotation;
      b.hasTarget = false;
      for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
        worldPose(shapes_[s], d);
      continue;
    }
    dense_.velocity[d] = travel / dt;
    Quat turn = b.target.rotation * dense_.rotation[d].inverse();
    if (turn.w < 0) turn = {-turn.x, -turn.y, -turn.z, -turn.w};
    const float s = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z);
    if (s > 1e-9f) {
      const float rate = 2 * portable::atan2(s, turn.w) / (s * dt);
      dense_.angular[d] = Vec3{turn.x, turn.y, turn.z} * rate;
    }
    dense_.flags[d] |= kPushing;
  }
}

// A sphere's own turn changes nothing it meets: only boxes keep their rotation.
void BallBackend::worldPose(Shape& s) {
  worldPose(s, denseOf(s));
}

void BallBackend::worldPose(Shape& s, std::uint32_t d) {
  const bool sphere = s.kind == ShapeKind::Sphere;
  Vec3& centre = records_[s.dense].centre;
  if (s.body == kNoKey) {
    centre = s.local.position;
    s.rotation = s.local.rotation;
  } else {
    const Quat q = dense_.rotation[d];
    centre =
        s.local.position == Vec3{} ? dense_.position[d] : dense_.position[d] + q * s.local.position;
    if (!sphere) s.rotation = q * s.local.rotation;
  }
  if (!sphere) s.bounds = shapes::boxBounds(boxOf(s));
}

void BallBackend::refreshRecord(const Shape& s) {
  const bool sphere = s.kind == ShapeKind::Sphere;
  bool round = false;
  if (sphere && s.body != kNoKey && s.local.position == Vec3{}) {
    const Vec3 i = bodies_[s.body].inverseInertia;
    round = i.x == i.y && i.y == i.z;
  }
  records_[s.dense] = {.centre = centreOf(s),
                       .radius = s.radius,
                       .key = liveShapes_[s.dense],
                       .body = denseOf(s),
                       .layer = s.layer,
                       .sphere = sphere,
                       .trigger = s.trigger,
                       .round = round};
}

void BallBackend::refreshRecords(const Body& b) {
  for (ShapeKey s = b.firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
    refreshRecord(shapes_[s]);
}

// Which shapes the ball grid holds; every shape already stands where its body is.
void BallBackend::placeShapes() {
  balls_.clear();
  ballItems_.clear();
  ballCentres_.clear();
  others_.clear();
  bodiedOthers_.clear();
  otherBounds_.clear();
  maxBallRadius_ = 0;
  for (const ShapeRecord& r : records_) {
    const std::uint32_t d = r.body;
    if (r.sphere && !(dense_.flags[d] & kKinematic)) {
      balls_.push_back(r.key);
      const AxisLock locks = dense_.locks[d];
      const bool plain = r.round && (locks & AxisLock::Rotation) == AxisLock::None;
      ballItems_.push_back({r.centre, r.radius, d, r.key, r.layer, !r.trigger, plain,
                            holds(locks, AxisLock::PositionZ)});
      ballCentres_.push_back(r.centre);
      maxBallRadius_ = std::max(maxBallRadius_, r.radius);
    } else {
      others_.push_back({r.key, d, r.layer, r.trigger});
      const Bounds bounds =
          r.sphere ? shapes::sphereBounds(r.centre, r.radius) : shapes_[r.key].bounds;
      otherBounds_.push_back(shapes::grown(bounds, kSpeculativeDistance));
      if (d != kWorld) bodiedOthers_.push_back(static_cast<std::uint32_t>(others_.size() - 1));
    }
  }
  ballGrid_.build(ballCentres_,
                  std::max(2 * maxBallRadius_ + std::max(kSpeculativeDistance, kWakeGap), 0.01f));
  ballsByCell_.clear();
  for (std::uint32_t i : ballGrid_.itemsByCell())
    ballsByCell_.push_back(ballItems_[i]);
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
      const bool bothBodied = shapes_[others_[o].key].body != kNoKey;
      if (bothBodied && o < bi) continue;  // met from the other side
      if (shapes::boundsOverlap(otherBounds_[bi], otherBounds_[o]))
        touch(others_[bi].key, others_[o].key);
    }
  }
  ballGrid_.forEachFromBelow(
      [this](std::uint32_t p) {
        const BallItem& ball = ballsByCell_[p];
        const Bounds reach =
            shapes::grown(shapes::sphereBounds(ball.centre, ball.radius), kSpeculativeDistance);
        shapeGrid_.forEachNear(reach, [&](std::uint32_t o) {
          if (shapes::boundsOverlap(reach, otherBounds_[o])) touchShape(others_[o], ball);
        });
      },
      [this](std::uint32_t p, std::uint32_t q) {
        // Most neighbours in the grid are too far apart to touch: nothing more to do.
        const BallItem& a = ballsByCell_[p];
        const BallItem& b = ballsByCell_[q];
        const Vec3 d = b.centre - a.centre;
        const float most = a.radius + b.radius + std::max(kSpeculativeDistance, kWakeGap);
        if (dot(d, d) <= most * most) touchBalls(a, b);
      });
  for (ShapeKey key : movedStatics_)
    shapes_[key].moved = false;
  movedStatics_.clear();
}

// The hot pair.
void BallBackend::touchBalls(const BallItem& a, const BallItem& b) {
  if (!a.solid || !b.solid || a.dense == b.dense) {
    touch(a.key, b.key);
    return;
  }
  const std::uint32_t da = a.dense, db = b.dense;
  const bool awakeA = !(dense_.flags[da] & kSleeping), awakeB = !(dense_.flags[db] & kSleeping);
  if (!awakeA && !awakeB) return;
  if ((collides_[a.layer] & layerBit(b.layer)) == 0) return;
  // A sleeper that an awake ball touches wakes, with everything asleep that touches it in
  // turn: a resting pile wakes as a whole. For a ball that moves the test reaches a little
  // past touching, so that one dropping away from a sleeper wakes it too.
  const float reach = awakeA && awakeB ? kSpeculativeDistance : kWakeGap;
  ContactPoint p;
  if (a.zLocked && b.zLocked) {
    if (!planarContact(a.centre, a.radius, b.centre, b.radius, reach, p)) return;
  } else if (!shapes::sphereSphere(a.centre, a.radius, b.centre, b.radius, reach, p)) {
    return;
  }
  const bool touching = p.separation <= kSpeculativeDistance;
  if (!awakeA && (touching || moving(db))) wakeSoon(da);
  if (!awakeB && (touching || moving(da))) wakeSoon(db);
  if (!touching) return;
  if (a.plain && b.plain) {
    addBallContact(a, b, p);
  } else {
    addContact(a.key, b.key, p);
  }
}

// The other shape comes first, as touch(other, ball) has it. Shapes of dynamic bodies take the
// general way.
void BallBackend::touchShape(const OtherItem& other, const BallItem& ball) {
  if (other.body != kWorld && !(dense_.flags[other.body] & kKinematic)) {
    touch(other.key, ball.key);
    return;
  }
  if ((collides_[other.layer] & layerBit(ball.layer)) == 0) return;
  const Shape& a = shapes_[other.key];
  const bool sphere = a.kind == ShapeKind::Sphere;
  if (other.trigger || !ball.solid) {
    // Triggers see sleeping bodies too, and never push.
    const bool overlap =
        sphere ? shapes::spheresOverlap(centreOf(a), a.radius, ball.centre, ball.radius)
               : shapes::boxOverlapsSphere(boxOf(a), ball.centre, ball.radius);
    if (overlap) {
      report_->overlaps.push_back(other.trigger ? TriggerOverlap{other.key, ball.key}
                                                : TriggerOverlap{ball.key, other.key});
    }
    return;
  }
  // Nothing fixed or kinematic is awake: only the ball, a pushing kinematic body or a moved
  // static can start anything.
  const bool awake = !(dense_.flags[ball.dense] & kSleeping);
  const bool stirs = (dense_.flags[other.body] & kPushing) || a.moved;
  if (!awake && !stirs) return;
  ContactPoint p;
  const bool near =
      sphere ? shapes::sphereSphere(centreOf(a), a.radius, ball.centre, ball.radius,
                                    kSpeculativeDistance, p)
             : shapes::boxSphere(boxOf(a), ball.centre, ball.radius, kSpeculativeDistance, p);
  if (!near) return;
  if (!awake) {
    if (p.separation <= 0) wakeSoon(ball.dense);
    return;
  }
  if (other.body != kWorld || !ball.plain) {
    addContact(other.key, ball.key, p);
    return;
  }
  addShortContact({kWorld, other.key, {}}, {ball.dense, ball.key, dense_.position[ball.dense]}, p);
}

// Balls held in their z planes can only part within them: they touch as the circles where
// each cuts the other's plane, and the contact pushes along x and y alone.
[[gnu::always_inline]] inline bool BallBackend::planarContact(Vec3 a, float ra, Vec3 b, float rb,
                                                              float reach, ContactPoint& p) const {
  const Vec3 d = b - a;
  const float radii = ra + rb;
  const float planar = radii * radii - d.z * d.z;
  if (planar <= 0) return false;
  const float flatReach = std::sqrt(planar);
  const float distSq = d.x * d.x + d.y * d.y;
  const float limit = flatReach + reach;
  if (distSq > limit * limit) return false;
  const float dist = std::sqrt(distSq);
  p.normal = dist > 1e-9f ? Vec3{d.x / dist, d.y / dist, 0} : Vec3{1, 0, 0};
  p.separation = dist - flatReach;
  p.point = a + p.normal * (0.5f * dist) + Vec3{0, 0, 0.5f * d.z};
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
  const bool stirsA = awakeA || (dense_.flags[da] & kPushing) || a.moved;
  const bool stirsB = awakeB || (dense_.flags[db] & kPushing) || b.moved;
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
    return shapes::spheresOverlap(centreOf(a), a.radius, centreOf(b), b.radius);
  }
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) {
    return shapes::boxesOverlap(boxOf(a), boxOf(b));
  }
  const Shape& box = a.kind == ShapeKind::Box ? a : b;
  const Shape& ball = a.kind == ShapeKind::Box ? b : a;
  return shapes::boxOverlapsSphere(boxOf(box), centreOf(ball), ball.radius);
}

// Points with normals from a to b.
int BallBackend::contactPoints(const Shape& a, const Shape& b, ContactPoint* out) const {
  if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Sphere) {
    return shapes::sphereSphere(centreOf(a), a.radius, centreOf(b), b.radius, kSpeculativeDistance,
                                out[0])
               ? 1
               : 0;
  }
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) {
    return shapes::boxBox(boxOf(a), boxOf(b), kSpeculativeDistance, out);
  }
  if (a.kind == ShapeKind::Box) {
    return shapes::boxSphere(boxOf(a), centreOf(b), b.radius, kSpeculativeDistance, out[0]) ? 1 : 0;
  }
  if (!shapes::boxSphere(boxOf(b), centreOf(a), a.radius, kSpeculativeDistance, out[0])) return 0;
  out[0].normal = -out[0].normal;
  return 1;
}

// Contacts are kept with the lower shape key first, so that a pair met in either order finds
// its impulses of the last step.
void BallBackend::addContact(ShapeKey ka, ShapeKey kb, const ContactPoint& p,
                             std::uint32_t points) {
  const Shape& first = shapes_[ka];
  const Shape& second = shapes_[kb];
  if ((first.body == kNoKey || isPlainBall(first)) &&
      (second.body == kNoKey || isPlainBall(second))) {
    const std::uint32_t da = denseOf(first), db = denseOf(second);
    addShortContact({da, ka, dense_.position[da]}, {db, kb, dense_.position[db]}, p);
    return;
  }
  SolverContact c;
  c.points = points;
  Vec3 normal = p.normal;
  if (kb < ka) {
    std::swap(ka, kb);
    normal = -normal;
  }
  const std::uint64_t key = contactKey(ka, kb, p.feature);
  ++report_->contacts;
  const Shape& sa = shapes_[ka];
  const Shape& sb = shapes_[kb];
  c.a = denseOf(sa);
  c.b = denseOf(sb);
  c.key = key;
  c.dir[0] = normal;
  tangents(normal, c.dir[1], c.dir[2]);
  c.armA[0] = p.point - dense_.position[c.a];  // arms for now; crossed in prepareContacts
  c.armB[0] = p.point - dense_.position[c.b];
  c.separation = p.separation + kLinearSlop;
  contacts_.push_back(c);
}

// As addContact, with what the grid knows of the two balls.
[[gnu::always_inline]] inline void BallBackend::addBallContact(const BallItem& first,
                                                               const BallItem& second,
                                                               const ContactPoint& p) {
  addShortContact({first.dense, first.key, first.centre}, {second.dense, second.key, second.centre},
                  p);
}

// The lower shape key comes first, and the normal points from it. Its friction directions come
// with its batch, four at a time.
[[gnu::always_inline]] inline void BallBackend::addShortContact(const ContactSide& first,
                                                                const ContactSide& second,
                                                                const ContactPoint& p) {
  const bool swapped = second.key < first.key;
  const ContactSide& a = swapped ? second : first;
  const ContactSide& b = swapped ? first : second;
  const Vec3 normal = swapped ? -p.normal : p.normal;
  ++report_->contacts;
  BallContact& bc = ballContacts_.emplace_back();
  bc.a = a.dense;
  bc.b = b.dense;
  bc.key = contactKey(a.key, b.key, p.feature);
  bc.normal = normal;
  bc.reachA = a.dense == kWorld ? 0 : dot(p.point - a.centre, normal);
  bc.reachB = b.dense == kWorld ? 0 : dot(b.centre - p.point, normal);
  bc.separation = p.separation + kLinearSlop;
}

// A ball the short contact serves: a sphere round its dynamic body's centre, free to turn.
bool BallBackend::isPlainBall(const Shape& s) const {
  const ShapeRecord& r = records_[s.dense];
  return r.round && !(dense_.flags[r.body] & kKinematic) &&
         (dense_.locks[r.body] & AxisLock::Rotation) == AxisLock::None;
}

// Balls and bodies that a wake box reaches take part in this step.
void BallBackend::runWakeBoxes() {
  for (const Bounds& box : wakeBoxes_) {
    ballGrid_.forEachIn(box, [&](std::uint32_t i) {
      const BallItem& ball = ballItems_[i];
      if (shapes::boundsOverlap(box, shapes::sphereBounds(ball.centre, ball.radius)))
        wake(ball.dense);
    });
    for (const OtherItem& other : others_) {
      const Shape& s = shapes_[other.key];
      if (isDynamic(s) && shapes::boundsOverlap(box, boundsOf(s))) wake(denseOf(s));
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
    dense_.flags[d] = static_cast<std::uint8_t>((dense_.flags[d] & ~kSleeping) | kJoined);
    for (ShapeKey s = bodies_[dense_.key[d]].firstShape; s != kNoKey; s = shapes_[s].nextOnBody) {
      if (!shapes_[s].trigger) touchNear(s);
    }
  }
  for (std::uint32_t d : woken_) {
    dense_.flags[d] &= static_cast<std::uint8_t>(~(kWoken | kJoined));
    dense_.idle[d] = 0;
  }
  woken_.clear();
}

// Pairs of a just woken shape with what was not awake: fixed shapes, and sleepers not yet
// joined.
void BallBackend::touchNear(ShapeKey key) {
  const Shape& s = shapes_[key];
  const Bounds reach = shapes::grown(boundsOf(s), 2 * kSpeculativeDistance);
  auto consider = [&](ShapeKey other) {
    const Shape& o = shapes_[other];
    if (o.trigger || o.body == s.body) return;
    if (isDynamic(o)) {
      const std::uint8_t f = dense_.flags[denseOf(o)];
      const bool wasAwake = !(f & kSleeping) && !(f & kWoken);
      if (wasAwake || (f & kJoined)) return;
    }
    if (shapes::boundsOverlap(reach, boundsOf(o))) touch(key, other);
  };
  ballGrid_.forEachIn(reach, [&](std::uint32_t i) { consider(balls_[i]); });
  shapeGrid_.forEachNear(reach, [&](std::uint32_t o) { consider(others_[o].key); });
}

}  // namespace cf::ball_solver
