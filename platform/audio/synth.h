#pragma once
// Small synthesised sounds: tones with partials, glides, noise and an envelope, so clips can be
// made from recipes (see sound_recipes.h) rather than recorded. Mono, 16-bit.

#include <string>
#include <vector>

#include "platform/audio/sound.h"

namespace cf {

/// One partial of a tone: frequency sweep and share of the amplitude.
struct TonePartial {
  float startHz = 440;
  float endHz = 440;  // the frequency glides exponentially from start to end
  float gain = 1;
};

/// A tone with a short attack and an exponential decay.
struct ToneRecipe {
  /// Empty: one steady 440 Hz partial.
  std::vector<TonePartial> partials;
  float seconds = 0.2f;
  /// Rise time at the start, in seconds (avoids a click).
  float attack = 0.004f;
  /// Time for the level to fall to 1/e, in seconds; <= 0: no decay.
  float decay = 0.08f;
  /// Share of white noise mixed in (a tick or a splash), 0..1.
  float noise = 0;
  /// Peak level, 0..1 of full scale.
  float level = 0.7f;
  int sampleRate = 22050;
};

/// Renders a tone; the noise is seeded, so the same recipe gives the same samples.
SoundClip synthesize(const ToneRecipe& recipe, std::string name, unsigned seed = 1);
/// Joins clips one after another (same sample rate and channels).
SoundClip concatenate(const std::vector<SoundClip>& parts, std::string name);

}  // namespace cf
