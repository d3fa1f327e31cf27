#pragma once
// The live render components of a world, kept as flat lists so a backend reads them without
// walking the scene tree. Components join when they become live and leave when they stop.

#include <vector>

#include "platform/core/world.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_slot.h"

namespace cf {

class MeshRenderer;
class Camera;
class Trail;
class TextLabel;

class RenderScene {
 public:
  /// The world's render scene, made on first use (a world service).
  static RenderScene& of(World& world);

  const std::vector<MeshRenderer*>& meshRenderers() const { return meshes_; }
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Trail*>& trails() const { return trails_; }
  const std::vector<TextLabel*>& labels() const { return labels_; }
  /// The live camera of the highest depth (the first one among equals), or nullptr.
  Camera* mainCamera() const;

  /// Fog and lights of the scene.
  RenderSettings settings;

  /// Called by the components as they become live and stop being live.
  void add(MeshRenderer& c);
  void remove(MeshRenderer& c);
  void add(Camera& c);
  void remove(Camera& c);
  void add(Trail& c);
  void remove(Trail& c);
  void add(TextLabel& c);
  void remove(TextLabel& c);

 private:
  template <class T>
  void addTo(std::vector<T*>& list, T& c);
  template <class T>
  void removeFrom(std::vector<T*>& list, T& c);

  std::vector<MeshRenderer*> meshes_;
  std::vector<Camera*> cameras_;
  std::vector<Trail*> trails_;
  std::vector<TextLabel*> labels_;
};

/// The world's render settings (fog, lights).
inline RenderSettings& renderSettings(World& world) {
  return RenderScene::of(world).settings;
}

}  // namespace cf
