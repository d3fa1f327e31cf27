#pragma once
// Sound recipe files: the application's clips as data, rendered by the synthesiser.
//
//   {"format": "cupfall-sounds", "version": 1,
//    "sounds": {"pop": {"tones": [{"partials": [[1800, 1100, 1]], "seconds": 0.07,
//                                  "decay": 0.018, "noise": 0.15, "level": 0.55, "seed": 1}]}}}
//
// A sound is one tone or several played one after another. A partial is [startHz, endHz, gain].
// Tone fields left out keep ToneRecipe's defaults; unknown fields and values out of range fail
// the read with a DataError naming the file, the field and what was wrong.

#include <string>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/scene/data_value.h"

namespace cf {

/// One tone of a sound and the seed of its noise.
struct SeededTone {
  ToneRecipe tone;    ///< what to synthesise
  unsigned seed = 1;  ///< the noise seed (the same seed gives the same samples)
};

/// A named clip made of tones one after another.
struct SoundRecipe {
  std::string name;               ///< the clip's name (and the file name without ".wav")
  std::vector<SeededTone> tones;  ///< at least one
};

/// Reads a parsed recipe document; `sourceName` names it in errors.
std::vector<SoundRecipe> readSoundRecipes(const DataValue& document, const std::string& sourceName);
/// Reads a recipe file; throws DataError when it is missing or wrong.
std::vector<SoundRecipe> loadSoundRecipes(const std::string& path);

/// Renders one recipe: its tones synthesised and joined.
SoundClip renderSound(const SoundRecipe& recipe);

}  // namespace cf
