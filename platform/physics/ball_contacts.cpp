#include "platform/physics/ball_world.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/ball_tuning.h"

namespace cf::ball_solver {

using namespace ball_tuning;
namespace {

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

// One turn by w over h, renormalised. Written out, as Quat's product and normalisation give it
// to the bit, with the four divisions as one: this runs for every awake body in every step.
Quat integrate(Quat q, Vec3 w, float h) {
  using F4 = float __attribute__((vector_size(16)));
  const float half = 0.5f * h;
  const float s = 0;  // the spin's w
  const Quat d{
      s * q.x + w.x * q.w + w.y * q.z - w.z * q.y, s * q.y - w.x * q.z + w.y * q.w + w.z * q.x,
      s * q.z + w.x * q.y - w.y * q.x + w.z * q.w, s * q.w - w.x * q.x - w.y * q.y - w.z * q.z};
  const F4 r{q.x + half * d.x, q.y + half * d.y, q.z + half * d.z, q.w + half * d.w};
  const float l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
  if (l <= 0) return {};
  const F4 u = r / F4{l, l, l, l};
  return {u[0], u[1], u[2], u[3]};
}

}  // namespace

// The masses the solver sees this step: none for the world, kinematic and sleeping bodies.
void BallBackend::prepareBodies() {
  const std::size_t n = dense_.size();
  motion_.resize(n);
  dense_.inverseInertia.resize(n);
  pull_.resize(n);
  turned_.resize(n);
  awake_.clear();
  moving_.clear();
  for (std::uint32_t d = 1; d < n; ++d) {
    dense_.moved[d] = {};
    turned_[d] = {};
    if (dense_.flags[d] & kPushing) moving_.push_back(d);
    if (!awakeDynamic(d)) {
      motion_[d] = {.velocity = dense_.velocity[d], .angular = dense_.angular[d]};
      dense_.inverseInertia[d] = {};
      continue;
    }
    awake_.push_back(d);
    moving_.push_back(d);
    pull_[d] = freeMotion(gravity_ + dense_.force[d] / dense_.mass[d], dense_.locks[d]);
    const float im = 1 / dense_.mass[d];
    const Vec3 ii = dense_.facts[d].inverseInertia;
    const Mat3 world =
        (ii.x == ii.y && ii.y == ii.z) ? diagonal(ii) : rotated(ii, dense_.rotation[d]);
    dense_.inverseInertia[d] = withoutAxes(world, dense_.locks[d]);
    motion_[d] = {.velocity = freeMotion(dense_.velocity[d], dense_.locks[d]),
                  .spin = dense_.inverseInertia[d].row[0].x,
                  .angular = freeTurn(dense_.angular[d], dense_.locks[d]),
                  .inverseMass = freeMotion({im, im, im}, dense_.locks[d])};
  }
  motion_[kWorld] = {};
}

void BallBackend::prepareContacts() {
  batchBallContacts();
  warm_.rewind();
  for (SolverContact& c : contacts_) {
    const Vec3 ra = c.armA[0], rb = c.armB[0];
    const Vec3 ima = motion_[c.a].inverseMass, imb = motion_[c.b].inverseMass;
    for (int r = 0; r < 3; ++r) {
      const Vec3 d = c.dir[r];
      c.armA[r] = cross(ra, d);
      c.armB[r] = cross(rb, d);
      c.turnA[r] = dense_.inverseInertia[c.a] * c.armA[r];
      c.turnB[r] = dense_.inverseInertia[c.b] * c.armB[r];
      const float k = dot(d, scaled(ima, d)) + dot(d, scaled(imb, d)) + dot(c.armA[r], c.turnA[r]) +
                      dot(c.armB[r], c.turnB[r]);
      c.mass[r] = k > 0 ? 1 / k : 0;
    }
    if (const Warm* w = warm_.find(c.key)) {
      c.warm[0] = w->normal;
      c.warm[1] = dot(w->friction, c.dir[1]);
      c.warm[2] = dot(w->friction, c.dir[2]);
    }
  }
}

// The awake bodies that touch, directly or through others, share a root: the lowest of them.
void BallBackend::groupTouching() {
  for (std::uint32_t d : awake_)
    dense_.group[d] = d;
  auto join = [this](std::uint32_t a, std::uint32_t b) {
    if (!awakeDynamic(a) || !awakeDynamic(b)) return;
    const std::uint32_t ga = findRoot(a), gb = findRoot(b);
    if (ga != gb) dense_.group[std::max(ga, gb)] = std::min(ga, gb);
  };
  for (const BallContact& c : ballContacts_)
    join(c.a, c.b);
  for (const SolverContact& c : contacts_)
    join(c.a, c.b);
}

std::uint32_t BallBackend::findRoot(std::uint32_t d) {
  while (dense_.group[d] != d) {
    dense_.group[d] = dense_.group[dense_.group[d]];
    d = dense_.group[d];
  }
  return d;
}

void BallBackend::integrateVelocities(float h) {
  for (std::uint32_t d : awake_)
    motion_[d].velocity += pull_[d] * h;
}

// The first sub-step starts from the last step's impulses, the others from what the sub-steps
// before them found.
void BallBackend::warmStart(bool fromLastStep) {
  warmStartBatches();
  for (SolverContact& c : contacts_) {
    if (fromLastStep) std::copy(std::begin(c.warm), std::end(c.warm), std::begin(c.impulse));
    Vec3 p = c.dir[0] * c.impulse[0] + c.dir[1] * c.impulse[1] + c.dir[2] * c.impulse[2];
    if (awakeDynamic(c.a)) {
      Motion& m = motion_[c.a];
      m.velocity -= scaled(m.inverseMass, p);
      for (int r = 0; r < 3; ++r)
        m.angular -= c.turnA[r] * c.impulse[r];
    }
    if (awakeDynamic(c.b)) {
      Motion& m = motion_[c.b];
      m.velocity += scaled(m.inverseMass, p);
      for (int r = 0; r < 3; ++r)
        m.angular += c.turnB[r] * c.impulse[r];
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
  const float p1 = 2 * kPlacedDampingRatio + h * omega;
  const float p2 = h * omega * p1;
  const float p3 = 1 / (1 + p2);
  const Softness soft{omega / a1, a2 * a3, a3, 1 / h, useBias, omega / p1, p2 * p3, p3};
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
  solveBatches(soft);
}

// One point: the normal row, then friction within the cone the normal impulse allows.
inline void BallBackend::solvePoint(SolverContact& c, const Softness& soft) {
  const Motion& ma = motion_[c.a];
  const Motion& mb = motion_[c.b];
  Vec3 va = ma.velocity, vb = mb.velocity;
  Vec3 wa = ma.angular, wb = mb.angular;
  const Vec3 ima = ma.inverseMass, imb = mb.inverseMass;
  auto push = [&](int row, float lambda) {
    const Vec3 p = c.dir[row] * lambda;
    va -= scaled(ima, p);
    vb += scaled(imb, p);
    wa -= c.turnA[row] * lambda;
    wb += c.turnB[row] * lambda;
  };
  {
    const float s = c.separation + dot(mb.moved - ma.moved, c.dir[0]);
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
  store(c.a, va, wa);
  store(c.b, vb, wb);
}

// Turns are summed over the sub-steps and applied once, in finishBodies: nothing in a step
// depends on a body's orientation but box corners, which are found before it.
void BallBackend::integratePositions(float h) {
  for (std::uint32_t d : moving_) {
    Motion& m = motion_[d];
    const Vec3 step = m.velocity * h;
    dense_.position[d] += step;
    m.moved += step;
    turned_[d] += m.angular * h;
  }
}

// What the sub-steps found, kept with the bodies.
void BallBackend::takeMotion() {
  for (std::uint32_t d : moving_) {
    const Motion& m = motion_[d];
    dense_.velocity[d] = m.velocity;
    dense_.angular[d] = m.angular;
    dense_.moved[d] = m.moved;
  }
}

// Drag, locks held exactly, kinematic bodies at their targets, forces spent.
// Sleeping bodies are left alone: nothing of theirs is read.
void BallBackend::finishBodies(float dt) {
  for (std::uint32_t d : kinematic_) {
    Body& b = bodies_[dense_.key[d]];
    if (b.hasTarget) {
      dense_.position[d] = b.target.position;
      dense_.rotation[d] = b.target.rotation;
      b.hasTarget = false;
    }
  }
  for (std::uint32_t d : awake_) {
    const BodyFacts& b = dense_.facts[d];
    const AxisLock locks = dense_.locks[d];
    dense_.force[d] = {};
    if (!(turned_[d] == Vec3{})) dense_.rotation[d] = integrate(dense_.rotation[d], turned_[d], 1);
    if (b.drag > 0) dense_.velocity[d] = dense_.velocity[d] / (1 + b.drag * dt);
    if (b.angularDrag > 0) dense_.angular[d] = dense_.angular[d] / (1 + b.angularDrag * dt);
    if ((locks & AxisLock::Position) != AxisLock::None) {
      Vec3& p = dense_.position[d];
      if (holds(locks, AxisLock::PositionX)) p.x = b.lockedAt.x;
      if (holds(locks, AxisLock::PositionY)) p.y = b.lockedAt.y;
      if (holds(locks, AxisLock::PositionZ)) p.z = b.lockedAt.z;
    }
  }
}

void BallBackend::keepImpulses() {
  ballWarm_.clear();
  for (const BallContact& c : ballContacts_) {
    const BallBatch& batch = ballBatches_[c.lane / 4];
    const std::uint32_t lane = c.lane % 4;
    const float i0 = batch.impulse[0][lane], i1 = batch.impulse[1][lane],
                i2 = batch.impulse[2][lane];
    if (i0 == 0 && i1 == 0 && i2 == 0) continue;
    const Vec3 t1{batch.tx[lane], batch.ty[lane], batch.tz[lane]};
    const Vec3 t2 = cross(c.normal, t1);
    ballWarm_.put({c.key, i0, t1 * i1 + t2 * i2});
  }
  warm_.clear();
  for (const SolverContact& c : contacts_) {
    if (c.impulse[0] == 0 && c.impulse[1] == 0 && c.impulse[2] == 0) continue;
    warm_.put({c.key, c.impulse[0], c.dir[1] * c.impulse[1] + c.dir[2] * c.impulse[2]});
  }
}

// A group of touching bodies sleeps once every one of them has been idle long enough; while
// one moves, all of it stays awake.
// A body still being pushed out of an overlap moves, though its velocity is spent.
void BallBackend::sleepIdleGroups(float dt) {
  const std::size_t n = dense_.size();
  const float travelSq = kSleepLinearSpeedSq * dt * dt;
  for (std::uint32_t d : awake_) {
    const bool idle = dot(dense_.velocity[d], dense_.velocity[d]) < kSleepLinearSpeedSq &&
                      dot(dense_.moved[d], dense_.moved[d]) < travelSq &&
                      dot(dense_.angular[d], dense_.angular[d]) < kSleepAngularSpeedSq;
    dense_.idle[d] = idle ? static_cast<std::uint16_t>(std::min(dense_.idle[d] + 1, 60000)) : 0;
  }
  // Only a body idle long enough itself can sleep: in most steps of a moving scene none is, and
  // the groups need not be found.
  if (std::none_of(awake_.begin(), awake_.end(),
                   [this](std::uint32_t d) { return dense_.idle[d] >= kSleepIdleSteps; })) {
    return;
  }
  groupTouching();
  // The fewest idle steps in each group, at its root.
  groupIdle_.assign(n, 60000);
  for (std::uint32_t d : awake_) {
    const std::uint32_t root = findRoot(d);
    groupIdle_[root] = std::min(groupIdle_[root], dense_.idle[d]);
  }
  for (std::uint32_t d : awake_) {
    if (groupIdle_[findRoot(d)] >= kSleepIdleSteps) {
      dense_.flags[d] |= kSleeping;
      dense_.velocity[d] = {};
      dense_.angular[d] = {};
    }
  }
}

// The bodies that took part in the step, and the shapes that move with them.
void BallBackend::report(StepReport& out) {
  for (std::uint32_t d : kinematic_) {
    if (dense_.moved[d] == Vec3{} && !(dense_.flags[d] & kPushing)) continue;
    for (ShapeKey s = bodies_[dense_.key[d]].firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
      worldPose(shapes_[s], d);
  }
  for (std::uint32_t d : awake_) {
    // A ball's one shape, its sphere, stands where the body is: the packed record holds that.
    const BodyFacts& facts = dense_.facts[d];
    if (facts.soleBall != kNoRecord) {
      records_[facts.soleBall].centre = dense_.position[d];
    } else {
      for (ShapeKey s = facts.firstShape; s != kNoKey; s = shapes_[s].nextOnBody)
        worldPose(shapes_[s], d);
    }
    ++out.awakeBodies;
    out.moved.push_back({dense_.key[d], {dense_.position[d], dense_.rotation[d]}});
  }
}

}  // namespace cf::ball_solver
