#include "platform/physics/ball_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <immintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "platform/physics/ball_tuning.h"

namespace cf::ball_solver {

using namespace ball_tuning;
namespace {

// Four floats worked on at once (SSE on x86, NEON on ARM), with masks as four integers.
using F4 = float __attribute__((vector_size(16)));
using M4 = std::int32_t __attribute__((vector_size(16)));

F4 splat(float v) {
  return F4{v, v, v, v};
}
F4 select(M4 mask, F4 yes, F4 no) {
  return reinterpret_cast<F4>((mask & reinterpret_cast<M4>(yes)) |
                              (~mask & reinterpret_cast<M4>(no)));
}
// Written as comparisons, these become one instruction each (maxps, minps).
F4 max4(F4 a, F4 b) {
  return a > b ? a : b;
}
F4 min4(F4 a, F4 b) {
  return a < b ? a : b;
}

// Correctly rounded, as std::sqrt is, lane by lane.
F4 sqrt4(F4 v) {
#if defined(__SSE__)
  return reinterpret_cast<F4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#elif defined(__ARM_NEON) && defined(__aarch64__)
  return reinterpret_cast<F4>(vsqrtq_f32(reinterpret_cast<float32x4_t>(v)));
#else
  return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

struct V4 {
  F4 x, y, z;
};
V4 operator+(V4 a, V4 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V4 operator-(V4 a, V4 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V4 operator-(V4 a) {
  return {-a.x, -a.y, -a.z};
}
V4 operator*(V4 a, F4 s) {
  return {a.x * s, a.y * s, a.z * s};
}
V4 scaled(V4 a, V4 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
F4 dot(V4 a, V4 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Four rows {x, y, z, w} as lanes: x, y, z and w of each row.
[[gnu::always_inline]] inline void transpose(F4& r0, F4& r1, F4& r2, F4& r3) {
  const F4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
  const F4 t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
  const F4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
  const F4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
  r0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
  r1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
  r2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
  r3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// A vector of a Motion and the float after it, in one load.
F4 row(const Vec3& v) {
  F4 r;
  std::memcpy(&r, &v, sizeof r);
  return r;
}

// One side of the four contacts of a batch: what the solve reads and writes of its bodies.
struct Side {
  V4 velocity, angular, moved, inverseMass;
  F4 spin;  // rides along with the velocity and goes back unchanged
};

// The gathers and scatters below are forced inline: as calls they pass every vector through
// memory, and the solve spent a fifth of its time there.
[[gnu::always_inline]] inline V4 lanes(const Motion& m0, const Motion& m1, const Motion& m2,
                                       const Motion& m3, Vec3 Motion::*field,
                                       F4* fourth = nullptr) {
  F4 r0 = row(m0.*field), r1 = row(m1.*field), r2 = row(m2.*field), r3 = row(m3.*field);
  transpose(r0, r1, r2, r3);
  if (fourth) *fourth = r3;
  return {r0, r1, r2};
}

// The inverse masses of four bodies, and their spins.
[[gnu::always_inline]] inline V4 inverseMasses(const std::vector<Motion>& motion,
                                               const std::uint32_t (&body)[4], F4& spin) {
  const Motion& m0 = motion[body[0]];
  const Motion& m1 = motion[body[1]];
  const Motion& m2 = motion[body[2]];
  const Motion& m3 = motion[body[3]];
  lanes(m0, m1, m2, m3, &Motion::velocity, &spin);
  return lanes(m0, m1, m2, m3, &Motion::inverseMass);
}

[[gnu::always_inline]] inline Side gather(const std::vector<Motion>& motion,
                                          const std::uint32_t (&body)[4]) {
  const Motion& m0 = motion[body[0]];
  const Motion& m1 = motion[body[1]];
  const Motion& m2 = motion[body[2]];
  const Motion& m3 = motion[body[3]];
  Side s;
  s.velocity = lanes(m0, m1, m2, m3, &Motion::velocity, &s.spin);
  s.angular = lanes(m0, m1, m2, m3, &Motion::angular);
  s.moved = lanes(m0, m1, m2, m3, &Motion::moved);
  s.inverseMass = lanes(m0, m1, m2, m3, &Motion::inverseMass);
  return s;
}

// Bodies that do not move are not written: two lanes may share one of those (the world, a
// sleeper), never a body that moves.
[[gnu::always_inline]] inline void scatter(std::vector<Motion>& motion,
                                           const std::uint32_t (&body)[4], std::uint8_t moves,
                                           const Side& s) {
  F4 v[4] = {s.velocity.x, s.velocity.y, s.velocity.z, s.spin};
  F4 w[4] = {s.angular.x, s.angular.y, s.angular.z, F4{}};
  transpose(v[0], v[1], v[2], v[3]);
  transpose(w[0], w[1], w[2], w[3]);
  for (int k = 0; k < 4; ++k) {
    if (!(moves & (1u << k))) continue;
    // Whole rows: velocity with its spin, angular velocity with the padding after it.
    float* at = reinterpret_cast<float*>(&motion[body[k]]);
    std::memcpy(at, &v[k], sizeof v[k]);
    std::memcpy(at + 4, &w[k], sizeof w[k]);
  }
}

F4 load(const float (&v)[4]);
V4 load(const float (&x)[4], const float (&y)[4], const float (&z)[4]) {
  return {load(x), load(y), load(z)};
}
F4 load(const float (&v)[4]) {
  F4 r;
  std::memcpy(&r, v, sizeof r);
  return r;
}
void storeLanes(float (&v)[4], F4 x) {
  std::memcpy(v, &x, sizeof x);
}

// The second friction direction, n × t.
[[gnu::always_inline]] inline V4 across(V4 n, V4 t) {
  return {n.y * t.z - n.z * t.y, n.z * t.x - n.x * t.z, n.x * t.y - n.y * t.x};
}

// One friction row of four contacts along t, within ±limit; returns the row's new impulse.
// An impulse along t at the contact turns each ball about t × n (`turn`), by its spin times
// its reach per unit of impulse (turnA, turnB); both directions are solved alike.
[[gnu::always_inline]] inline F4 solveFriction(Side& a, Side& b, V4 t, V4 turn, F4 reachA,
                                               F4 reachB, F4 turnA, F4 turnB, F4 mass, F4 impulse,
                                               F4 limit) {
  const F4 vt = dot(b.velocity - a.velocity, t) + reachB * dot(b.angular, turn) +
                reachA * dot(a.angular, turn);
  const F4 total = max4(min4(impulse - mass * vt, limit), -limit);
  const F4 lambda = total - impulse;
  const V4 p = t * lambda;
  a.velocity = a.velocity - scaled(a.inverseMass, p);
  b.velocity = b.velocity + scaled(b.inverseMass, p);
  a.angular = a.angular + turn * (turnA * lambda);
  b.angular = b.angular + turn * (turnB * lambda);
  return total;
}

// Two unit vectors across each of four normals, as tangents() in ball_step.cpp finds them for
// one, to the same bits: t1 lies in a plane of two axes and is divided by its length, and t2 is
// n × t1.
[[gnu::always_inline]] inline void frictionDirections(V4 n, V4& t1, V4& t2) {
  const F4 zero = splat(0);
  const M4 acrossX = (n.x < zero ? -n.x : n.x) < splat(0.57735f);
  const V4 t{select(acrossX, zero, n.y), select(acrossX, n.z, -n.x), select(acrossX, -n.y, zero)};
  const F4 length = sqrt4(dot(t, t));
  const M4 some = length > zero;
  t1 = {select(some, t.x / length, zero), select(some, t.y / length, zero),
        select(some, t.z / length, zero)};
  t2 = across(n, t1);
}

}  // namespace

// Ball contacts go four at a time into batches whose lanes move no body twice, each into the
// oldest open batch it fits: batches keep nearly the order the contacts were made (bottom up),
// which carries a pile's weight down in one pass. Each contact gets its masses and the last
// step's impulses on the way.
void BallBackend::batchBallContacts() {
  static constexpr std::size_t kOpen = 8;  // batches still taking contacts
  ballBatches_.clear();
  warmFriction_.clear();
  inOpen_.assign(motion_.size(), 0);
  ballWarm_.rewind();
  std::uint32_t batchOf[kOpen];  // by slot
  std::uint8_t open[kOpen];      // slots of the open batches, oldest first
  std::size_t openCount = 0;
  std::uint8_t freeSlots = 0xff;
  // A batch is finished as it closes, while it is still in the cache.
  auto close = [&](std::size_t k) {
    const std::uint8_t slot = open[k];
    BallBatch& batch = ballBatches_[batchOf[slot]];
    finishBatch(batch, &warmFriction_[4 * std::size_t{batchOf[slot]}]);
    const auto keep = static_cast<std::uint8_t>(~(1u << slot));
    for (std::uint32_t lane = 0; lane < batch.count; ++lane) {
      if ((batch.movingA >> lane) & 1) inOpen_[batch.a[lane]] &= keep;
      if ((batch.movingB >> lane) & 1) inOpen_[batch.b[lane]] &= keep;
    }
    std::copy(open + k + 1, open + openCount, open + k);
    --openCount;
    freeSlots |= static_cast<std::uint8_t>(1u << slot);
  };
  for (BallContact& c : ballContacts_) {
    const std::uint32_t a = awakeDynamic(c.a) ? c.a : kWorld;
    const std::uint32_t b = awakeDynamic(c.b) ? c.b : kWorld;
    const unsigned taken = (a != kWorld ? inOpen_[a] : 0u) | (b != kWorld ? inOpen_[b] : 0u);
    std::size_t k = 0;
    while (k < openCount && (taken >> open[k]) & 1)
      ++k;
    if (k == openCount) {
      if (openCount == kOpen) close(0);
      const auto slot = static_cast<std::uint8_t>(std::countr_zero(freeSlots));
      freeSlots &= static_cast<std::uint8_t>(~(1u << slot));
      batchOf[slot] = static_cast<std::uint32_t>(ballBatches_.size());
      // Copied from an empty batch: made in place, the zeroing went through a slow string store.
      static constexpr BallBatch kEmpty{};
      ballBatches_.push_back(kEmpty);
      warmFriction_.resize(warmFriction_.size() + 4);
      k = openCount++;
      open[k] = slot;
    }
    const auto bit = static_cast<std::uint8_t>(1u << open[k]);
    if (a != kWorld) inOpen_[a] |= bit;
    if (b != kWorld) inOpen_[b] |= bit;
    const std::uint32_t index = batchOf[open[k]];
    BallBatch& batch = ballBatches_[index];
    const std::uint32_t lane = batch.count++;
    c.lane = 4 * index + lane;
    batch.a[lane] = c.a;
    batch.b[lane] = c.b;
    if (a != kWorld) batch.movingA |= static_cast<std::uint8_t>(1u << lane);
    if (b != kWorld) batch.movingB |= static_cast<std::uint8_t>(1u << lane);
    batch.nx[lane] = c.normal.x;
    batch.ny[lane] = c.normal.y;
    batch.nz[lane] = c.normal.z;
    batch.reachA[lane] = c.reachA;
    batch.reachB[lane] = c.reachB;
    batch.separation[lane] = c.separation;
    const Warm* w = ballWarm_.find(c.key);
    if (c.separation <= -kWarmStartDepth && ((dense_.flags[a] | dense_.flags[b]) & kLetGo)) {
      batch.placed |= static_cast<std::uint8_t>(1u << lane);
      dense_.flags[a] |= kPlacedTouch;
      dense_.flags[b] |= kPlacedTouch;
    }
    if (w && c.separation > -kWarmStartDepth) {
      batch.impulse[0][lane] = w->normal;
      batch.warmed |= static_cast<std::uint8_t>(1u << lane);
      warmFriction_[c.lane] = w->friction;
    }
    if (batch.count == 4) close(k);
  }
  while (openCount > 0)
    close(0);
}

// What follows from a batch's normals, four contacts at a time: the friction directions, the
// effective mass of each row, and the last step's friction impulses along the new directions.
// Both friction rows turn the balls alike, by their spin times their reach squared.
void BallBackend::finishBatch(BallBatch& batch, const Vec3* friction) const {
  const V4 n = load(batch.nx, batch.ny, batch.nz);
  V4 t1, t2;
  frictionDirections(n, t1, t2);
  storeLanes(batch.tx, t1.x);
  storeLanes(batch.ty, t1.y);
  storeLanes(batch.tz, t1.z);
  F4 spinA, spinB;
  const V4 imA = inverseMasses(motion_, batch.a, spinA);
  const V4 imB = inverseMasses(motion_, batch.b, spinB);
  const F4 reachA = load(batch.reachA), reachB = load(batch.reachB);
  const F4 turn = spinA * reachA * reachA + spinB * reachB * reachB;
  const V4 dirs[3] = {n, t1, t2};
  const F4 zero = splat(0);
  for (int r = 0; r < 3; ++r) {
    const V4 d = dirs[r];
    F4 m = dot(d, scaled(imA, d)) + dot(d, scaled(imB, d));
    if (r) m = m + turn;
    storeLanes(batch.mass[r], select(m > zero, splat(1) / m, zero));
  }
  if (!batch.warmed) return;
  V4 f;
  for (int k = 0; k < 4; ++k) {
    f.x[k] = friction[k].x;
    f.y[k] = friction[k].y;
    f.z[k] = friction[k].z;
  }
  const M4 warmed = {batch.warmed & 1 ? -1 : 0, batch.warmed & 2 ? -1 : 0,
                     batch.warmed & 4 ? -1 : 0, batch.warmed & 8 ? -1 : 0};
  storeLanes(batch.impulse[1], select(warmed, dot(f, t1), zero));
  storeLanes(batch.impulse[2], select(warmed, dot(f, t2), zero));
}

// Each sub-step starts from the impulses the one before it found; the first from the last
// step's, which batching put in.
void BallBackend::warmStartBatches() {
  for (BallBatch& batch : ballBatches_) {
    Side sa = gather(motion_, batch.a), sb = gather(motion_, batch.b);
    const V4 n = load(batch.nx, batch.ny, batch.nz);
    const V4 t1 = load(batch.tx, batch.ty, batch.tz);
    const V4 t2 = across(n, t1);
    const F4 i0 = load(batch.impulse[0]), i1 = load(batch.impulse[1]), i2 = load(batch.impulse[2]);
    const V4 p = n * i0 + t1 * i1 + t2 * i2;
    // The friction impulses turn each ball about n × t.
    const V4 turn = t2 * i1 - t1 * i2;
    sa.velocity = sa.velocity - scaled(sa.inverseMass, p);
    sb.velocity = sb.velocity + scaled(sb.inverseMass, p);
    sa.angular = sa.angular - turn * (sa.spin * load(batch.reachA));
    sb.angular = sb.angular - turn * (sb.spin * load(batch.reachB));
    scatter(motion_, batch.a, batch.movingA, sa);
    scatter(motion_, batch.b, batch.movingB, sb);
  }
}

// Soft contacts as solvePoint's, with the arms along the normal: the normal row turns nothing,
// and the friction rows turn the balls about n × t. Four contacts at a time.
void BallBackend::solveBatches(const Softness& soft) {
  if (soft.useBias) {
    solveBatchesWith<true>(soft);
  } else {
    solveBatchesWith<false>(soft);
  }
}

// The push-out pass and the relax pass each get their own loop, with nothing to decide in it.
template <bool kPushOut>
void BallBackend::solveBatchesWith(const Softness& soft) {
  const F4 zero = splat(0);
  for (BallBatch& batch : ballBatches_) {
    Side sa = gather(motion_, batch.a), sb = gather(motion_, batch.b);
    const V4 n = load(batch.nx, batch.ny, batch.nz);
    const V4 t1 = load(batch.tx, batch.ty, batch.tz);
    const V4 t2 = across(n, t1);
    const F4 reachA = load(batch.reachA), reachB = load(batch.reachB);
    F4 i0 = load(batch.impulse[0]), i1 = load(batch.impulse[1]), i2 = load(batch.impulse[2]);
    {
      const F4 s = load(batch.separation) + dot(sb.moved - sa.moved, n);
      const M4 apart = s > zero;
      F4 bias = select(apart, s * splat(soft.inverseH), zero);
      F4 massScale = splat(1), impulseScale = zero;
      if constexpr (kPushOut) {
        const M4 placed = {batch.placed & 1 ? -1 : 0, batch.placed & 2 ? -1 : 0,
                           batch.placed & 4 ? -1 : 0, batch.placed & 8 ? -1 : 0};
        const F4 rate = select(placed, splat(soft.placedBiasRate), splat(soft.biasRate));
        bias = select(apart, bias, max4(rate * s, splat(-kMaxPushOut)));
        massScale = select(apart, massScale,
                           select(placed, splat(soft.placedMassScale), splat(soft.massScale)));
        impulseScale =
            select(apart, impulseScale,
                   select(placed, splat(soft.placedImpulseScale), splat(soft.impulseScale)));
      }
      const F4 vn = dot(sb.velocity - sa.velocity, n);
      const F4 lambda = -load(batch.mass[0]) * massScale * (vn + bias) - impulseScale * i0;
      const F4 total = max4(i0 + lambda, zero);
      const V4 p = n * (total - i0);
      sa.velocity = sa.velocity - scaled(sa.inverseMass, p);
      sb.velocity = sb.velocity + scaled(sb.inverseMass, p);
      i0 = total;
    }
    const F4 limit = splat(kFriction) * i0;
    const F4 turnA = sa.spin * reachA, turnB = sb.spin * reachB;
    i1 = solveFriction(sa, sb, t1, -t2, reachA, reachB, turnA, turnB, load(batch.mass[1]), i1,
                       limit);
    i2 =
        solveFriction(sa, sb, t2, t1, reachA, reachB, turnA, turnB, load(batch.mass[2]), i2, limit);
    storeLanes(batch.impulse[0], i0);
    storeLanes(batch.impulse[1], i1);
    storeLanes(batch.impulse[2], i2);
    scatter(motion_, batch.a, batch.movingA, sa);
    scatter(motion_, batch.b, batch.movingB, sb);
  }
}

}  // namespace cf::ball_solver
