// Saved state: any bytes as the saved file, read by the real store and checked by the game.
// What loads must save and load back to the same values; what does not load is moved aside.

#include <cstdlib>
#include <fstream>

#include "fuzz/fuzz_target.h"
#include "fuzz/scratch_dir.h"
#include "platform/core/log.h"
#include "platform/storage/key_value_store.h"
#include "stage/saved_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (cf::log::setStderrLevel(cf::LogLevel::Error), true);
  (void)quiet;
  std::filesystem::path dir = cupfall::fuzz::scratchDir() / "store";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / "prefs.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto loaded = [&] {
    cf::KeyValueStore store(file);
    cupfall::checkSavedState(store);
    if (!store.save()) std::abort();
    return store.snapshot();
  }();
  cf::KeyValueStore again(file);
  if (again.snapshot() != loaded) std::abort();  // a save must read back as it was
  return 0;
}
