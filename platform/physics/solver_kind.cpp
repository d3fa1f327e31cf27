/*
 * Maps solver kinds to the names settings use and back, and builds the backend for a kind.
 */
#include "platform/physics/solver_kind.h"

#include "platform/physics/ball_backend.h"
#include "platform/physics/ode_backend.h"

namespace cf {

const char* solverName(SolverKind kind) {
  return kind == SolverKind::Ode ? "ode" : "ball";
}

std::optional<SolverKind> solverFromName(std::string_view name) {
  if (name == "ball") return SolverKind::Ball;
#if CUPFALL_HAS_ODE
  // Without CUPFALL_HAS_ODE this name counts as unknown and yields nothing.
  if (name == "ode") return SolverKind::Ode;
#endif
  return std::nullopt;
}

std::unique_ptr<PhysicsBackend> makeSolver(SolverKind kind) {
  return kind == SolverKind::Ode ? makeOdeBackend() : makeBallBackend();
}

}  // namespace cf
