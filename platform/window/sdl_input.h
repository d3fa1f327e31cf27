#pragma once
// The window's pointer: the mouse's main button, and touches as SDL reports them through the
// mouse, turned into the engine's pointer events in drawable pixels (origin bottom left).

#include <vector>

#include "platform/input/input.h"
#include "platform/window/window.h"

union SDL_Event;

namespace cf {

class SdlInputSource : public InputSource {
 public:
  explicit SdlInputSource(const Window& window) : window_(window) {}

  /// Queues the pointer change an SDL event carries; false when it carries none.
  bool handleEvent(const SDL_Event& event);
  void poll(const World& world, std::vector<PointerEvent>& out) override;
  Vec2 screenSize() const override { return window_.drawableSize(); }

  /// Window points to drawable pixels, y flipped (exposed for tests).
  static Vec2 toPixels(Vec2 points, Vec2 windowSize, Vec2 drawableSize);

 private:
  const Window& window_;
  std::vector<PointerEvent> queue_;
  bool held_ = false;
  Vec2 last_{};
};

}  // namespace cf
