// Writes the game's synthesised clips as WAV files: cupfall_make_sounds <folder>
// The clips in assets/audio/ were made with it; run it again after changing synth.cpp.

#include <cstdio>
#include <string>

#include "platform/audio/synth.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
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
