// The stage table: any bytes as the course's stages.json beside the real section folders, laid
// out in the real game scene and played for a few frames.

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path table = cupfall::fuzz::scratchCourse() / "fuzzed-stages.json";
  cupfall::fuzz::writeFile(table, data, size);
  cupfall::fuzz::playCourse(table);
  return 0;
}
