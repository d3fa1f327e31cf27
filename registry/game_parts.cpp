/*
 * Lends the index to its world as a service, and withdraws it only while the world still holds
 * this one.
 */
#include "registry/game_parts.h"

#include "platform/core/world.h"

namespace cupfall {

void GameParts::OnCreate() {
  world().provide<GameParts>(this);
}

void GameParts::OnDestroy() {
  if (world().service<GameParts>() == this) world().provide<GameParts>(nullptr);
}

GameParts* GameParts::of(const cf::World& world) {
  return world.service<GameParts>();
}

}  // namespace cupfall
