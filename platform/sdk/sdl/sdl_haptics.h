#pragma once
// Haptics for the windowed game: the rumble of the first game controller that is plugged in.
// Without one nothing is felt, and that is logged once. Only the windowed app links this
// (target platform_haptics_sdl).

#include <memory>

#include "platform/sdk/haptics.h"

namespace cf {

/// Opens SDL's game-controller subsystem; the controller itself is looked for at each impact
/// until one is found, so a controller plugged in later is used.
std::unique_ptr<Haptics> openControllerHaptics();

}  // namespace cf
