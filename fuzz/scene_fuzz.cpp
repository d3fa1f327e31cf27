// Scene files: any bytes as the game scene, loaded by the real session with the game's
// components and physics, then a few frames played. A bad file must be a load error.

#include <fstream>

#include "app/game/game_session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scratch_dir.h"
#include "platform/core/log.h"
#include "platform/scene/data_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (cf::log::setStderrLevel(cf::LogLevel::Error), true);
  (void)quiet;
  std::filesystem::path scene = cupfall::fuzz::scratchDir() / "scene.json";
  {
    std::ofstream out(scene, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  cupfall::SessionOptions options;
  options.persistent = false;
  options.scenePath = scene;
  try {
    cupfall::GameSession session(options);
    for (int frame = 0; frame < 3; ++frame)
      session.step();
  } catch (const cf::DataError&) {
    // The expected outcome for a broken file.
  }
  return 0;
}
