#pragma once
// The game's physics layers, declared here once: the session hands them to the physics world
// at start, and a scene file that names a layer differently fails its load.

#include <array>
#include <map>
#include <string>

namespace cf {
class PhysicsWorld;
}  // namespace cf

namespace cupfall {

/// A physics layer the game uses: its number (0..31) and its name in scene files.
struct GameLayer {
  int number = 0;         ///< the layer's number in the physics world
  const char* name = "";  ///< the name scene files and layer lookups use
};

/// The tag every ball carries, in scene files and at run time.
inline constexpr const char* kBallTag = "Ball";

inline constexpr int kBallLayer = 13;   // the normal ball layer
inline constexpr int kMergeLayer = 10;  // balls under the launch cup while a relay cup collects

/// Every layer the game names.
inline constexpr std::array<GameLayer, 3> kGameLayers{
    {{0, "Default"}, {kMergeLayer, "Merge"}, {kBallLayer, "Ball"}}};

/// Names the game's layers in the physics world.
void nameGameLayers(cf::PhysicsWorld& physics);

/// Fails (DataError naming `file` and the layer) when a scene's layer table gives a game
/// layer another number or names a layer the game does not declare.
void checkSceneLayers(const std::map<std::string, int>& sceneLayers, const std::string& file);

}  // namespace cupfall
