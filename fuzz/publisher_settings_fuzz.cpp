// The publisher's settings: any bytes as the settings file, read by the real reader; settings
// that load run the game for a few frames.

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run.h"
#include "services/publisher_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = cupfall::fuzz::scratchDir() / "publisher.json";
  cupfall::fuzz::writeFile(file, data, size);
  cupfall::SessionOptions options;
  try {
    options.publisher.settings = Vantora::loadPublisherSettings(file.string());
  } catch (const cf::DataError& e) {
    if (std::getenv("CUPFALL_FUZZ_VERBOSE")) std::fprintf(stderr, "load error: %s\n", e.what());
    return 0;
  }
  // The log would go wherever the input says; the events stay in memory.
  options.publisher.settings.analyticsLog.clear();
  cupfall::fuzz::playGame(options);
  return 0;
}
