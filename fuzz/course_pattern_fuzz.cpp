// Course patterns: any bytes as the only pattern of the first section, read with the real
// stage table, laid out in the real game scene and played for a few frames.

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path section = [] {
    fs::path dir = cupfall::fuzz::scratchCourse() / "section-1";
    fs::remove(dir);  // the link to the real folder
    fs::create_directories(dir);
    return dir;
  }();
  cupfall::fuzz::writeFile(section / "pattern-01.json", data, size);
  cupfall::fuzz::playCourse(cupfall::fuzz::scratchCourse() / "stages.json");
  return 0;
}
