#pragma once
// What the HUD tells the headless runner and tools about stage attempts. The session lends it
// to the world as a service, so it outlives the game scene: a reloaded scene's HUD reports to
// the same listeners.

#include "platform/core/signal.h"

namespace cupfall {

struct StageEndReport {
  /// Raised when the HUD starts an attempt: at its start and at every reset.
  cf::Signal<> attemptStarted;
  /// Raised when the fail screen is asked for (false) or the clear screen shown (true); the
  /// fail screen may be asked for more than once in one attempt.
  cf::Signal<bool> attemptEnded;
};

}  // namespace cupfall
