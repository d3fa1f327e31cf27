// The cross-promotion list: any bytes as video_list.json beside the real assets, read by
// the game's publisher layer; the game scene's cross-promotion button takes what loads.

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run.h"
#include "services/cp_button.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path assets = [] {
    fs::path dir = cupfall::fuzz::scratchDir() / "publisher-assets";
    fs::create_directories(dir);
    // Clips find their pictures beside the clips folder, as in the assets.
    for (const auto& entry : fs::directory_iterator(cupfall::fuzz::realAssets())) {
      if (entry.path().filename() == "video_list.json") continue;
      std::error_code exists;
      fs::create_symlink(entry.path(), dir / entry.path().filename(), exists);
    }
    return dir;
  }();
  cupfall::fuzz::writeFile(assets / "video_list.json", data, size);
  try {  // the list alone first: most inputs fail here, in a fraction of the game's load
    Vantora::loadVideoList((assets / "video_list.json").string(), (assets / "clips").string());
  } catch (const cf::DataError& e) {
    if (std::getenv("CUPFALL_FUZZ_VERBOSE")) std::fprintf(stderr, "load error: %s\n", e.what());
    return 0;
  }
  cupfall::SessionOptions options;
  options.publisher.assetsDir = assets;
  cupfall::fuzz::playGame(options);
  return 0;
}
