#pragma once
// Scene files: the object tree, the components on each object and their field values.
//
//   {
//     "format": "cupfall-scene", "version": 1,
//     "layers": {"Ball": 13},                     // layer names the file may use
//     "templates": {"Brick": { ...object... }},   // reused by "use"
//     "materials": {...},                         // sections the registry knows, read first
//     "objects": [ ...objects... ]
//   }
//
// An object: "name", "use" (a template; the object's own keys replace the template's, and its
// components add to or override the template's fields by type), "active", "tag", "layer"
// (number or name), "position", "rotation" (Euler degrees), "scale" (local; a number or a
// triple), "components" (a list of {"type": ..., fields...}), "children" (a list of objects).
// Unknown keys, component types or fields, wrong value kinds and missing references fail the
// load with a DataError naming the file, the object path and the field.

#include <map>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/data_value.h"

namespace cf {

struct LoadedScene {
  std::vector<SceneObject*> roots;
  std::map<std::string, int> layers;
};

/// Builds the objects of a parsed scene document into the world. Call it inside a scene
/// builder (World::registerScene), so that no component is created before its fields are set.
LoadedScene buildScene(World& world, const DataValue& document, const ComponentRegistry& registry,
                       const std::string& sourceName);

/// Reads a scene file and builds it; throws DataError on a bad file.
LoadedScene loadSceneFile(World& world, const std::string& path, const ComponentRegistry& registry);

}  // namespace cf
