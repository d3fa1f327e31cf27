/*
 * Renders tone recipes to mono 16-bit samples and joins finished clips. For each frame the sine
 * partials are summed, mixed with generated noise, shaped by the envelope and scaled to integers.
 * Nothing is kept between calls; phases and noise state live within one call.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/math.h"

namespace cf {

SoundClip synthesize(const ToneRecipe& recipe, std::string name, unsigned seed) {
  SoundClip clip;
  clip.name = std::move(name);
  clip.sampleRate = recipe.sampleRate;
  clip.channels = 1;
  const int frames = std::max(0, static_cast<int>(std::lround(recipe.seconds * recipe.sampleRate)));
  clip.samples.resize(static_cast<std::size_t>(frames));

  const std::vector<TonePartial> partials =
      recipe.partials.empty() ? std::vector<TonePartial>{TonePartial{}} : recipe.partials;
  // Each partial's phase is summed sample by sample because its frequency glides; computing it as
  // frequency times t would bend the pitch wrongly.
  std::vector<double> phase(partials.size(), 0.0);
  float gainSum = 0;
  for (const TonePartial& p : partials)
    gainSum += std::fabs(p.gain);
  // Dividing by the summed absolute gains keeps the tone within -1..1: gains 1 and -0.5 divide by
  // 1.5. When all gains are 0 the divisor becomes 1, which gives silence instead of NaN.
  if (gainSum <= 0) gainSum = 1;
  // A small linear congruential generator: the noise must be the same on every machine.
  std::uint32_t state = seed * 747796405u + 2891336453u;
  const double dt = 1.0 / recipe.sampleRate;
  const float length = std::max(recipe.seconds, 1e-6f);

  for (int i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i * dt);
    float tone = 0;
    for (std::size_t k = 0; k < partials.size(); ++k) {
      const TonePartial& p = partials[k];
      // Exponential glide: equal pitch steps per unit of time.
      double hz = p.startHz * std::pow(p.endHz / p.startHz, t / length);
      phase[k] += 2 * kPi * hz * dt;
      tone += p.gain * static_cast<float>(std::sin(phase[k]));
    }
    tone /= gainSum;
    state = state * 1664525u + 1013904223u;
    // Uses the upper 24 bits, as the low bits of such a generator repeat quickly. 0..16777215 maps
    // to -1 up to just below 1.
    float white = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    float mix = tone * (1 - recipe.noise) + white * recipe.noise;

    float envelope = recipe.attack > 0 ? std::min(1.0f, t / recipe.attack) : 1.0f;
    if (recipe.decay > 0) envelope *= std::exp(-t / recipe.decay);
    // A short fade at the end avoids a click when the decay has not reached silence.
    const float tail = std::min(0.005f, length * 0.25f);
    // The fade lasts 5 ms, or a quarter of a tone shorter than 20 ms: a 0.01 s tone fades over its
    // last 0.0025 s.
    if (t > length - tail) envelope *= std::max(0.0f, (length - t) / tail);

    float v = std::clamp(mix * envelope * recipe.level, -1.0f, 1.0f);
    clip.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 32767));
  }
  return clip;
}

// Samples are appended unconverted under the first part's rate and channels, so the parts must
// already agree.
SoundClip concatenate(const std::vector<SoundClip>& parts, std::string name) {
  SoundClip out;
  out.name = std::move(name);
  if (!parts.empty()) {
    out.sampleRate = parts.front().sampleRate;
    out.channels = parts.front().channels;
  }
  for (const SoundClip& p : parts)
    out.samples.insert(out.samples.end(), p.samples.begin(), p.samples.end());
  return out;
}

}  // namespace cf
