#pragma once
// The ball solver behind PhysicsBackend: made for worlds of thousands of balls among boxes.
// Balls live in flat arrays and meet through a uniform grid; boxes may be static, kinematic
// or dynamic (dynamic boxes touch through their corners, correct but slower). Contacts are
// soft and solved in sub-steps, warm-started from the last step; touching groups sleep
// together and wake when something awake touches them. One thread, the same results for the
// same calls.

#include <memory>

#include "platform/physics/physics_backend.h"

namespace cf {

/// A fresh ball solver world.
std::unique_ptr<PhysicsBackend> makeBallBackend();

}  // namespace cf
