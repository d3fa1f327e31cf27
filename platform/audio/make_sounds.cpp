// Renders a sound recipe file into WAV clips: cupfall_make_sounds <recipes.json> <folder>
// The clips in assets/audio/ were made with it from assets/audio/recipes.json.

#include <cstdio>
#include <string>

#include "platform/audio/sound_recipes.h"

// Loads the whole recipe list before rendering starts, so a load error writes no clip; then
// renders, saves and reports one clip at a time, stopping at the first failed save.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf(
        "usage: %s <recipes.json> <folder>\n"
        "Synthesises every sound of the recipe file and writes each to <folder>/<name>.wav as a\n"
        "16-bit mono WAV file. Exit status: 0 written, 1 a bad recipe file or a failed write,\n"
        "2 bad arguments.\n",
        argv[0]);
    return 0;
  }
  // argc counts the program name too, so two arguments make 3; a lone --help has already returned
  // above.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <recipes.json> <folder> (see --help)\n", argv[0]);
    return 2;
  }
  std::vector<cf::SoundRecipe> recipes;
  try {
    recipes = cf::loadSoundRecipes(argv[1]);
  } catch (const cf::DataError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const std::string folder = argv[2];
  for (const cf::SoundRecipe& recipe : recipes) {
    const cf::SoundClip clip = cf::renderSound(recipe);
    // With folder "out" and a clip named "hit" this gives "out/hit.wav".
    const std::string path = folder + "/" + clip.name + ".wav";
    std::string why;
    if (!cf::saveSoundClip(clip, path, &why)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
      // Clips saved in earlier turns of the loop stay in the folder.
      return 1;
    }
    std::printf("%s: %.3f s\n", path.c_str(), clip.seconds());
  }
  return 0;
}
