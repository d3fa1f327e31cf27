/*
 * Ties the colour-tap flags to stage events: a reset restores their defaults, a clear switches
 * taps off.
 */
#include "balls/ball_controller.h"

#include "stage/game_event_manager.h"

namespace cupfall {

void BallController::OnStart() {
  if (auto* hub = GameEventManager::instance) {
    hub->resetStage.subscribe([this] { ResetBallController(); }, this);
    hub->clearStage.subscribe([this] { StopBall(); }, this);
  }
}

}  // namespace cupfall
