// Writes the game's synthesised clips as WAV files: cupfall_make_sounds <folder>
// The clips in assets/audio/ were made with it; run it again after changing synth.cpp.

#include <cstdio>
#include <string>

#include "platform/audio/synth.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf(
        "usage: %s <folder>\n"
        "Synthesises the game's sound clips (ball, goal, clear, next cup, ranking) and writes\n"
        "them to <folder> as 16-bit mono WAV files.\n",
        argv[0]);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder> (see --help)\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  for (const cf::SoundClip& clip : cf::gameSoundSet()) {
    const std::string path = folder + "/" + clip.name + ".wav";
    if (!cf::saveSoundClip(clip, path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %.3f s\n", path.c_str(), clip.seconds());
  }
  return 0;
}
