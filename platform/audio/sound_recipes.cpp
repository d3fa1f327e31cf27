/*
 * Turns a parsed data document into sound recipes and renders a recipe to one clip. Reading runs
 * top down: readSoundRecipes checks the header and sections, readSound a named sound, readTone and
 * readPartial its contents, and number the range of each single value. A Place goes down with the
 * data and grows the field path, so the first fault throws with file and field, and no partial
 * list is returned. Rendering is a separate step that hands the tones to the synthesiser.
 */
#include "platform/audio/sound_recipes.h"

#include <cmath>

namespace cf {

namespace {

// Where a value sits in the file, for error messages.
struct Place {
  // A reference, so the string must outlive each Place derived from it; the caller's sourceName
  // does so for the whole read.
  const std::string& file;
  std::string field;

  [[noreturn]] void fail(const std::string& what) const {
    throw DataError(file + ": field '" + field + "': " + what);
  }
  // Builds paths step by step: "sounds.pop" with key "tones" gives "sounds.pop.tones", and index 0
  // then gives "sounds.pop.tones[0]". An empty field adds no leading dot.
  Place at(const std::string& key) const { return {file, field.empty() ? key : field + "." + key}; }
  Place at(std::size_t index) const { return {file, field + "[" + std::to_string(index) + "]"}; }
};

float number(const DataValue& v, const Place& p, float least, float most) {
  if (!v.isNumber()) p.fail("expected a number, got " + v.kindName());
  const double d = v.asNumber();
  // Negating the in-range test also refuses NaN, for which both comparisons are false.
  if (!(d >= least && d <= most))
    p.fail("must be from " + std::to_string(least) + " to " + std::to_string(most));
  return static_cast<float>(d);
}

TonePartial readPartial(const DataValue& v, const Place& p) {
  if (!v.isArray() || v.asArray().size() != 3) p.fail("a partial is [startHz, endHz, gain]");
  const auto& a = v.asArray();
  // Frequencies of at least 1 Hz keep the endHz / startHz ratio in synthesize positive and finite.
  // A negative gain is allowed and turns the partial's wave upside down.
  return {number(a[0], p.at(0), 1, 20000), number(a[1], p.at(1), 1, 20000),
          number(a[2], p.at(2), -1, 1)};
}

SeededTone readTone(const DataValue& v, const Place& p) {
  if (!v.isObject()) p.fail("a tone is an object, got " + v.kindName());
  SeededTone t;
  for (const auto& [key, value] : v.asObject()) {
    const Place f = p.at(key);
    if (key == "partials") {
      // An empty list written out fails, while leaving the field out keeps partials empty, which
      // synthesize renders as one default partial.
      if (!value.isArray() || value.asArray().empty()) f.fail("expected a list of partials");
      for (std::size_t i = 0; i < value.asArray().size(); ++i)
        t.tone.partials.push_back(readPartial(value.asArray()[i], f.at(i)));
    } else if (key == "seconds") {
      t.tone.seconds = number(value, f, 0.001f, 10);
    } else if (key == "attack") {
      t.tone.attack = number(value, f, 0, 10);
    } else if (key == "decay") {
      t.tone.decay = number(value, f, 0, 100);
    } else if (key == "noise") {
      t.tone.noise = number(value, f, 0, 1);
    } else if (key == "level") {
      t.tone.level = number(value, f, 0, 1);
    } else if (key == "sampleRate") {
      const float rate = number(value, f, 8000, 192000);
      // The clip stores an int rate, so 22050.5 is refused rather than silently cut to 22050.
      if (rate != std::floor(rate)) f.fail("expected a whole number of samples per second");
      t.tone.sampleRate = static_cast<int>(rate);
    } else if (key == "seed") {
      const float seed = number(value, f, 0, 1e9f);
      if (seed != std::floor(seed)) f.fail("expected a whole number");
      t.seed = static_cast<unsigned>(seed);
    } else {
      f.fail("unknown tone field");
    }
  }
  return t;
}

SoundRecipe readSound(const std::string& name, const DataValue& v, const Place& p) {
  if (!v.isObject()) p.fail("a sound is {\"tones\": [...]}, got " + v.kindName());
  SoundRecipe recipe;
  recipe.name = name;
  for (const auto& [key, value] : v.asObject()) {
    const Place f = p.at(key);
    if (key != "tones") f.fail("unknown sound field (tones)");
    if (!value.isArray() || value.asArray().empty()) f.fail("expected a list of tones");
    for (std::size_t i = 0; i < value.asArray().size(); ++i)
      recipe.tones.push_back(readTone(value.asArray()[i], f.at(i)));
  }
  // Catches a sound object without the "tones" key; a list that is present but empty has already
  // failed above.
  if (recipe.tones.empty()) p.fail("misses \"tones\"");
  // concatenate gives the whole clip the first part's rate, so a tone at another rate would play
  // at the wrong speed and pitch. Rates left out count as the default: one tone at 44100 beside
  // one without the field fails.
  for (const SeededTone& t : recipe.tones) {
    if (t.tone.sampleRate != recipe.tones.front().tone.sampleRate)
      p.at("tones").fail("every tone of a sound has the same sampleRate");
  }
  return recipe;
}

}  // namespace

std::vector<SoundRecipe> readSoundRecipes(const DataValue& doc, const std::string& sourceName) {
  const Place top{sourceName, ""};
  if (!doc.isObject()) top.fail("expected an object");
  const DataValue* format = doc.find("format");
  if (!format || !format->isText() || format->asText() != "cupfall-sounds")
    top.at("format").fail("must be \"cupfall-sounds\"");
  const DataValue* version = doc.find("version");
  if (!version || !version->isNumber() || version->asNumber() != 1)
    top.at("version").fail("must be 1");
  // Points into doc, which outlives this call, so the sounds aren't copied. It stays null when the
  // section is absent, and that is tested before use.
  const DataValue* sounds = nullptr;
  for (const auto& [key, value] : doc.asObject()) {
    if (key == "sounds") {
      sounds = &value;
    } else if (key != "format" && key != "version" && key != "comment") {
      top.at(key).fail("unknown section");
    }
  }
  if (!sounds || !sounds->isObject() || sounds->asObject().empty())
    top.at("sounds").fail("expected an object of named sounds");
  std::vector<SoundRecipe> out;
  for (const auto& [name, value] : sounds->asObject()) {
    // The name also serves as a file name, so separators and dots are refused: "pop" passes, while
    // "ui/pop", "../pop" and "pop.wav" fail.
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos)
      top.at("sounds." + name).fail("a sound's name is a plain file name");
    out.push_back(readSound(name, value, top.at("sounds." + name)));
  }
  return out;
}

std::vector<SoundRecipe> loadSoundRecipes(const std::string& path) {
  // The path doubles as the source name, so errors in the content point at the file that was read.
  return readSoundRecipes(loadDataFile(path), path);
}

SoundClip renderSound(const SoundRecipe& recipe) {
  // A single tone needs no joining and keeps the clip as synthesised. A recipe without tones takes
  // the other path and gives a clip without samples.
  if (recipe.tones.size() == 1) {
    return synthesize(recipe.tones.front().tone, recipe.name, recipe.tones.front().seed);
  }
  std::vector<SoundClip> parts;
  for (const SeededTone& t : recipe.tones)
    parts.push_back(synthesize(t.tone, recipe.name, t.seed));
  return concatenate(parts, recipe.name);
}

}  // namespace cf
