/*
 * Registers live components in one flat list per kind and finds the main camera. Each component
 * carries a slot with its scene and its index in the list, so it can leave in constant time
 * without a search. OnEnable looks the scene up through the world, whereas OnDisable and the
 * destructor go through the slot, which is empty once the component has left, so leaving twice
 * does nothing.
 */
#include "platform/render/render_scene.h"

#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_label.h"
#include "platform/render/trail.h"

namespace cf {

RenderScene& RenderScene::of(World& world) {
  if (auto* scene = world.service<RenderScene>()) return *scene;
  return world.emplaceService<RenderScene>();
}

template <class T>
void RenderScene::addTo(std::vector<T*>& list, T& c) {
  // A second add would leave two entries with only one index to remove them by.
  if (c.slot_.registered()) return;
  c.slot_.scene = this;
  c.slot_.index = static_cast<int>(list.size());
  list.push_back(&c);
}

// Swap-remove: the order within a list does not matter to drawing.
template <class T>
void RenderScene::removeFrom(std::vector<T*>& list, T& c) {
  if (!c.slot_.registered() || c.slot_.scene != this) return;
  auto i = static_cast<std::size_t>(c.slot_.index);
  T* last = list.back();
  list[i] = last;
  // Removing the first of three entries moves the third to index 0. If the component is itself the
  // last entry, this writes to its own slot, so that slot must be reset afterwards.
  last->slot_.index = static_cast<int>(i);
  list.pop_back();
  c.slot_.index = -1;
  c.slot_.scene = nullptr;
}

void RenderScene::add(MeshRenderer& c) {
  addTo(meshes_, c);
}
void RenderScene::remove(MeshRenderer& c) {
  removeFrom(meshes_, c);
}
void RenderScene::add(Camera& c) {
  addTo(cameras_, c);
}
void RenderScene::remove(Camera& c) {
  removeFrom(cameras_, c);
}
void RenderScene::add(Trail& c) {
  addTo(trails_, c);
}
void RenderScene::remove(Trail& c) {
  removeFrom(trails_, c);
}
void RenderScene::add(TextLabel& c) {
  addTo(labels_, c);
}
void RenderScene::remove(TextLabel& c) {
  removeFrom(labels_, c);
}

Camera* RenderScene::mainCamera() const {
  Camera* best = nullptr;
  for (Camera* c : cameras_) {
    // The strict comparison keeps the earlier camera in the list when depths are equal.
    if (!best || c->depth > best->depth) best = c;
  }
  return best;
}

// The components join in OnEnable and leave in OnDisable; the destructors cover objects freed
// with the world, which frees them without disabling them first.

MeshRenderer::~MeshRenderer() {
  if (slot_.scene) slot_.scene->remove(*this);
}
void MeshRenderer::OnEnable() {
  RenderScene::of(world()).add(*this);
}
void MeshRenderer::OnDisable() {
  if (slot_.scene) slot_.scene->remove(*this);
}

Camera::~Camera() {
  if (slot_.scene) slot_.scene->remove(*this);
}
void Camera::OnEnable() {
  RenderScene::of(world()).add(*this);
}
void Camera::OnDisable() {
  if (slot_.scene) slot_.scene->remove(*this);
}

Trail::~Trail() {
  if (slot_.scene) slot_.scene->remove(*this);
}
void Trail::OnEnable() {
  RenderScene::of(world()).add(*this);
}
void Trail::OnDisable() {
  if (slot_.scene) slot_.scene->remove(*this);
}

TextLabel::~TextLabel() {
  if (slot_.scene) slot_.scene->remove(*this);
}
void TextLabel::OnEnable() {
  RenderScene::of(world()).add(*this);
}
void TextLabel::OnDisable() {
  if (slot_.scene) slot_.scene->remove(*this);
}

}  // namespace cf
