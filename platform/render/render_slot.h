#pragma once
// Where a live render component sits in its RenderScene list. Copying a component (a template
// copy) must not copy its place, so the slot resets itself on copy.

namespace cf {

class RenderScene;

struct RenderSlot {
  RenderScene* scene = nullptr;
  int index = -1;

  RenderSlot() = default;
  RenderSlot(const RenderSlot&) {}
  RenderSlot& operator=(const RenderSlot&) { return *this; }
  bool registered() const { return index >= 0; }
};

}  // namespace cf
