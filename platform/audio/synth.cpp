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
  std::vector<double> phase(partials.size(), 0.0);
  float gainSum = 0;
  for (const TonePartial& p : partials)
    gainSum += std::fabs(p.gain);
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
    float white = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    float mix = tone * (1 - recipe.noise) + white * recipe.noise;

    float envelope = recipe.attack > 0 ? std::min(1.0f, t / recipe.attack) : 1.0f;
    if (recipe.decay > 0) envelope *= std::exp(-t / recipe.decay);
    // A short fade at the end avoids a click when the decay has not reached silence.
    const float tail = std::min(0.005f, length * 0.25f);
    if (t > length - tail) envelope *= std::max(0.0f, (length - t) / tail);

    float v = std::clamp(mix * envelope * recipe.level, -1.0f, 1.0f);
    clip.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 32767));
  }
  return clip;
}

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

std::vector<SoundClip> gameSoundSet() {
  std::vector<SoundClip> set;

  // A ball leaving a brick: a short bright pop, heard many times a second.
  ToneRecipe ball;
  ball.partials = {{1800, 1100, 1}, {3600, 2200, 0.3f}};
  ball.seconds = 0.07f;
  ball.decay = 0.018f;
  ball.noise = 0.15f;
  ball.level = 0.55f;
  set.push_back(synthesize(ball, "ball", 1));

  // A ball landing in a cup: a soft glassy plink.
  ToneRecipe goal;
  goal.partials = {{1320, 1400, 1}, {2640, 2800, 0.25f}};
  goal.seconds = 0.14f;
  goal.decay = 0.04f;
  goal.level = 0.5f;
  set.push_back(synthesize(goal, "goal", 2));

  // Stage clear: a rising major arpeggio with a held top note.
  std::vector<SoundClip> notes;
  const float arpeggio[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  for (int i = 0; i < 4; ++i) {
    ToneRecipe n;
    n.partials = {{arpeggio[i], arpeggio[i], 1}, {arpeggio[i] * 2, arpeggio[i] * 2, 0.3f}};
    n.seconds = i == 3 ? 0.45f : 0.11f;
    n.decay = i == 3 ? 0.18f : 0.09f;
    n.level = 0.6f;
    notes.push_back(synthesize(n, "note", 3 + i));
  }
  set.push_back(concatenate(notes, "clear"));

  // A relay cup full or a wall breaking: an upward sweep.
  ToneRecipe nextCup;
  nextCup.partials = {{380, 950, 1}, {760, 1900, 0.35f}};
  nextCup.seconds = 0.28f;
  nextCup.decay = 0.16f;
  nextCup.level = 0.6f;
  set.push_back(synthesize(nextCup, "next_cup", 7));

  // A step of the ranking board: a dry tick.
  ToneRecipe ranking;
  ranking.partials = {{1250, 1250, 1}};
  ranking.seconds = 0.05f;
  ranking.decay = 0.012f;
  ranking.noise = 0.3f;
  ranking.level = 0.5f;
  set.push_back(synthesize(ranking, "ranking", 8));

  return set;
}

}  // namespace cf
