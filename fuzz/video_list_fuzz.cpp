// The cross-promotion list: any bytes as video_list.json beside the real assets, read by the
// publisher's layer; a cross-promotion button then shows what loaded, a few times over.

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run.h"
#include "fuzz/publisher_world.h"
#include "platform/core/scene_object.h"
#include "platform/sdk/video_player.h"
#include "platform/ui/widgets.h"
#include "services/cp_button.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const bool quiet = (cf::log::setStderrLevel(cf::LogLevel::Error), true);
  (void)quiet;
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
  Vantora::PublisherRuntimeOptions options;
  options.assetsDir = assets;
  try {
    cupfall::fuzz::PublisherWorld publisher(options);
    cf::SceneObject& holder = publisher.world->create("CP UI");
    holder.setActive(false);
    holder.addComponent<cf::UiImage>();
    holder.addComponent<cf::UiButton>();
    holder.addComponent<cf::VideoPlayer>();
    holder.addComponent<Vantora::CPButton>();
    for (int showing = 0; showing < 4; ++showing) {
      holder.setActive(true);
      publisher.run(3, 0.2f);
      holder.setActive(false);
    }
  } catch (const cf::DataError& e) {
    if (std::getenv("CUPFALL_FUZZ_VERBOSE")) std::fprintf(stderr, "load error: %s\n", e.what());
  }
  return 0;
}
