// Scene files: any bytes as the game scene, loaded by the real session with the game's
// components and physics, then a few frames played. A bad file must be a load error.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/game/game_session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scratch_dir.h"
#include "platform/core/log.h"
#include "platform/scene/data_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (cf::log::setStderrLevel(cf::LogLevel::Error), true);
  (void)quiet;
  // Sounds and pictures are found beside the scene's folder, as in the assets.
  static const std::filesystem::path scenes = [] {
    std::filesystem::path dir = cupfall::fuzz::scratchDir() / "scenes";
    std::filesystem::create_directories(dir);
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(CUPFALL_SOURCE_DIR) / "assets")) {
      if (entry.path().filename() == "scenes") continue;
      std::error_code exists;
      std::filesystem::create_directory_symlink(
          entry.path(), cupfall::fuzz::scratchDir() / entry.path().filename(), exists);
    }
    return dir;
  }();
  std::filesystem::path scene = scenes / "scene.json";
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
  } catch (const cf::DataError& e) {
    // The expected outcome for a broken file; CUPFALL_FUZZ_VERBOSE=1 tells why a seed fails.
    if (std::getenv("CUPFALL_FUZZ_VERBOSE")) std::fprintf(stderr, "load error: %s\n", e.what());
  }
  return 0;
}
