/*
 * Keeps one list of developer controls per world. Each add method fills only the callbacks its
 * kind uses and leaves the rest empty, so a reader must check the kind before calling one.
 * Callbacks run long after they are added, so what they capture by reference must outlive the
 * control.
 */
#include "platform/render/dev_controls.h"

#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"

namespace cf {

DevControls& DevControls::of(World& world) {
  if (auto* c = world.service<DevControls>()) return *c;
  return world.emplaceService<DevControls>();
}

void DevControls::addToggle(std::string label, std::function<bool()> get,
                            std::function<void(bool)> set) {
  DevControl c;
  c.kind = DevControl::Kind::Toggle;
  c.label = std::move(label);
  c.getBool = std::move(get);
  c.setBool = std::move(set);
  controls_.push_back(std::move(c));
}

void DevControls::addReadout(std::string label, std::function<std::string()> text) {
  DevControl c;
  c.kind = DevControl::Kind::Readout;
  c.label = std::move(label);
  c.text = std::move(text);
  controls_.push_back(std::move(c));
}

void DevControls::addButton(std::string label, std::function<void()> press) {
  DevControl c;
  c.kind = DevControl::Kind::Button;
  c.label = std::move(label);
  c.press = std::move(press);
  controls_.push_back(std::move(c));
}

void DevControls::addDrawnCount(std::string label, std::function<bool(const SceneObject&)> counts) {
  DevControl c;
  c.kind = DevControl::Kind::DrawnCount;
  c.label = std::move(label);
  c.counts = std::move(counts);
  controls_.push_back(std::move(c));
}

int drawnCount(World& world, const DevControl& control) {
  // Calling an empty std::function throws, so a control without a predicate, such as a toggle,
  // counts as 0.
  if (!control.counts) return 0;
  int n = 0;
  for (const MeshRenderer* r : RenderScene::of(world).meshRenderers()) {
    if (control.counts(r->object())) ++n;
  }
  return n;
}

void DevControls::removeByPrefix(const std::string& prefix) {
  std::erase_if(controls_, [&](const DevControl& c) {
    // A label shorter than the prefix does not match; an empty prefix matches every label and
    // clears the list.
    return c.label.compare(0, prefix.size(), prefix) == 0;
  });
}

}  // namespace cf
