#pragma once
// The device backend for the windowed game: opens the default audio device through the SDL
// mixer. Only the windowed app links this (target platform_audio_sdl).

#include <memory>

#include "platform/audio/sound.h"

namespace cf {

/// A backend playing on the default audio device, or, when no device can be opened (no sound
/// card, a CI machine), a NullSoundBackend; that case is logged once as a warning.
std::unique_ptr<SoundBackend> openDeviceSoundBackend();

}  // namespace cf
