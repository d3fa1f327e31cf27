// Pointer scripts: any bytes as a script, parsed and then played by the scripted input.

#include "app/game/pointer_script.h"
#include "fuzz/fuzz_target.h"
#include "platform/core/world.h"
#include "platform/scene/data_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cf::ScriptedInput input;
  try {
    cupfall::parsePointerScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz",
                                input);
  } catch (const cf::DataError&) {
    return 0;
  }
  cf::World world;
  std::vector<cf::PointerEvent> events;
  for (int frame = 0; frame < 4 && !input.empty(); ++frame) {
    world.step(1.0f / 60.0f);
    input.poll(world, events);
  }
  return 0;
}
