/*
 * Applies the kGameLayers table in two ways: it names the layers of a physics world and rejects a
 * scene's layer table that disagrees.
 */
#include "model/game_layers.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/data_value.h"

namespace cupfall {

void nameGameLayers(cf::PhysicsWorld& physics) {
  for (const GameLayer& layer : kGameLayers)
    physics.setLayerName(layer.number, layer.name);
}

void checkSceneLayers(const std::map<std::string, int>& sceneLayers, const std::string& file) {
  // Only names the scene lists are checked, so a layer it leaves out passes; "Ball" given as 12
  // throws, as the game has 13.
  for (const auto& [name, number] : sceneLayers) {
    const GameLayer* declared = nullptr;
    for (const GameLayer& layer : kGameLayers) {
      if (name == layer.name) declared = &layer;
    }
    const std::string where = file + ": field 'layers." + name + "': ";
    if (!declared) throw cf::DataError(where + "the game declares no layer of this name");
    if (declared->number != number) {
      throw cf::DataError(where + "is " + std::to_string(number) + ", the game's layer is " +
                          std::to_string(declared->number));
    }
  }
}

}  // namespace cupfall
