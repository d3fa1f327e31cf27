// Builds without ODE (the browser's): the ball solver stands in wherever the general solver is
// asked for by code; "ode" is no solver name there (solverFromName).

#include "platform/physics/ball_backend.h"
#include "platform/physics/ode_backend.h"

namespace cf {

std::unique_ptr<PhysicsBackend> makeOdeBackend(OdeBroadPhase) {
  return makeBallBackend();
}

}  // namespace cf
