// The publisher's settings: any bytes as the settings file, read by the real reader; settings
// that load run the publisher's services (ads, analytics, review) for a few seconds.

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run.h"
#include "fuzz/publisher_world.h"
#include "services/publisher_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (cf::log::setStderrLevel(cf::LogLevel::Error), true);
  (void)quiet;
  static const std::filesystem::path file = cupfall::fuzz::scratchDir() / "publisher.json";
  cupfall::fuzz::writeFile(file, data, size);
  Vantora::PublisherRuntimeOptions options;
  try {
    options.settings = Vantora::loadPublisherSettings(file.string());
  } catch (const cf::DataError& e) {
    if (std::getenv("CUPFALL_FUZZ_VERBOSE")) std::fprintf(stderr, "load error: %s\n", e.what());
    return 0;
  }
  // The log would go wherever the input says; the events stay in memory.
  options.settings.analyticsLog.clear();
  cupfall::fuzz::PublisherWorld publisher(options);
  publisher.run(40, 0.1f);
  return 0;
}
