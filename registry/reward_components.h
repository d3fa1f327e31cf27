#pragma once
// The scene component types of the reward screens (coin payout, video gauge, ranking board)
// and of the colour themes and the touch effect.

#include "platform/scene/component_registry.h"

namespace cupfall {

/// Registers the reward screens' components, the theme picker and the touch effect.
void registerRewardComponents(cf::ComponentRegistry& registry);

}  // namespace cupfall
