#pragma once
// Which solver a physics world runs on, by the name a setting or an option gives.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/physics/physics_backend.h"

namespace cf {

enum class SolverKind : std::uint8_t {
  Ball,  // the ball solver (ball_backend.h)
  Ode,   // the general solver (ode_backend.h)
};

/// "ball" or "ode".
const char* solverName(SolverKind kind);
/// The solver of that name, or nothing for an unknown name.
std::optional<SolverKind> solverFromName(std::string_view name);
/// A fresh solver world of that kind.
std::unique_ptr<PhysicsBackend> makeSolver(SolverKind kind);

}  // namespace cf
