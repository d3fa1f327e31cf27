#pragma once
// The page's pointer: the first finger of a touch, or the mouse's main button, on the canvas,
// turned into the engine's pointer events in drawable pixels (origin bottom left, y up). Other
// fingers are ignored until the first one lifts.

#include <vector>

#include "platform/input/input.h"
#include "platform/web/web_canvas.h"

namespace cf {

class WebInputSource : public InputSource {
 public:
  /// Listens on the canvas until destroyed.
  explicit WebInputSource(const WebCanvas& canvas);
  ~WebInputSource() override;
  WebInputSource(const WebInputSource&) = delete;
  WebInputSource& operator=(const WebInputSource&) = delete;

  void poll(const World& world, std::vector<PointerEvent>& out) override;
  Vec2 screenSize() const override { return canvas_.drawableSize(); }

  /// A pointer change at canvas CSS pixels (origin top left): what the listeners call.
  void push(PointerEvent::Kind kind, Vec2 css);
  /// The finger that is the pointer, -1 for none, -2 for the mouse.
  int& owner() { return owner_; }

 private:
  const WebCanvas& canvas_;
  std::vector<PointerEvent> queue_;
  int owner_ = -1;
};

}  // namespace cf
