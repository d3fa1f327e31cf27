#pragma once
// The component types and scene sections the game's scene files may use.

#include <map>
#include <string>

#include "platform/render/material.h"
#include "platform/scene/component_registry.h"

namespace cupfall {

/// Materials shared between objects, by the names the scene file gives them.
struct MaterialLibrary {
  std::map<std::string, cf::MaterialRef> materials;
  /// The material called `name`, or nullptr.
  cf::MaterialRef find(const std::string& name) const;
};

/// Registers every engine and game component a scene file may name, and the "materials"
/// section, which fills the world's MaterialLibrary.
void registerGameComponents(cf::ComponentRegistry& registry);

}  // namespace cupfall
