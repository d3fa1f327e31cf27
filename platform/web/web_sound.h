#pragma once
// Sound through the page's Web Audio context. A browser keeps the context suspended until the
// player's first gesture; the backend resumes it on the first tap, so sounds asked for before
// then are not heard.

#include <memory>

#include "platform/audio/sound.h"

namespace cf {

/// The Web Audio backend; a silent one where the page has no audio context.
std::unique_ptr<SoundBackend> openWebSoundBackend();

}  // namespace cf
