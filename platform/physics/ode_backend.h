#pragma once
// The general solver: ODE (double precision, QuickStep, one thread) behind PhysicsBackend.
// Game code never sees ODE's headers; only this factory.

#include <memory>

#include "platform/physics/physics_backend.h"

namespace cf {

/// How ODE finds the shape pairs that may touch.
enum class OdeBroadPhase {
  /// Sweep and prune along y, then x and z: the fastest for cups and peg boards of 500 to
  /// 4000 balls, but every ball is tested against all others at its height, so balls spread
  /// over many planes one behind the other cost more than linearly.
  SweepAndPrune,
  /// A multi-level grid: grows more gently with such layouts, but slower below 4000 balls
  /// (it also clears an n × n bit matrix on every pass).
  Hash,
};

/// A fresh ODE world with its own collision space. ODE itself is initialised once per process.
std::unique_ptr<PhysicsBackend> makeOdeBackend(
    OdeBroadPhase broadPhase = OdeBroadPhase::SweepAndPrune);

}  // namespace cf
