#pragma once
// The scene fields of the count wall, the moving obstacle and the wind zone, and of the
// animator that poses a count wall's pieces: one call each in the game's component registry.

#include "platform/scene/component_registry.h"

namespace cupfall {

/// "Animator": {"motions": [{"parameter": "Weight", "from": 0, "to": 1, "tracks": [
///   {"child": "Piece 1", "rest": {"position": [x, y, z], "rotation": [x, y, z]},
///    "full": {...}, "channels": ["position", "rotation", "scale"]}]}]}
void registerAnimator(cf::ComponentRegistry& registry);
/// "CountWall" and "CountWallPiece".
void registerCountWall(cf::ComponentRegistry& registry);
void registerMovingObstacle(cf::ComponentRegistry& registry);
void registerWindZone(cf::ComponentRegistry& registry);
/// "RelayCup": the ball pool, the colour switch and its looks, all references.
void registerRelayCup(cf::ComponentRegistry& registry);

}  // namespace cupfall
