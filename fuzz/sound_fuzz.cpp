// Sound files: any bytes as a WAV file, read by the real loader. A clip that loads must write
// and read back as the same samples, and plays on the null backend.

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run.h"
#include "platform/audio/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (cf::log::setStderrLevel(cf::LogLevel::Error), true);
  (void)quiet;
  static const std::filesystem::path file = cupfall::fuzz::scratchDir() / "sound.wav";
  cupfall::fuzz::writeFile(file, data, size);
  std::shared_ptr<const cf::SoundClip> clip = cf::loadSoundClip(file.string());
  if (!clip) return 0;
  cf::SoundClip again;
  if (!cf::decodeWav(cf::encodeWav(*clip), again)) std::abort();
  if (again.samples != clip->samples || again.channels != std::max(clip->channels, 1) ||
      again.sampleRate != clip->sampleRate)
    std::abort();  // what the loader took must survive a save
  cf::NullSoundBackend backend;
  int voice = backend.play(clip, 1.0f, false);
  backend.advance(static_cast<float>(clip->seconds()) + 0.1f);
  (void)voice;
  return 0;
}
