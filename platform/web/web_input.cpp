/*
 * Turns browser touch and mouse callbacks into one stream of pointer events. The listeners share
 * an owner value: a press claims it when it is free, only the claiming finger or mouse may move or
 * release, and the release frees it. Events are converted to drawable pixels as they arrive and
 * wait in a queue until the next poll. The canvas must outlive this source, since both push and
 * the destructor read it.
 */
#include "platform/web/web_input.h"

#include <emscripten/html5.h>

namespace cf {

namespace {

// Differs from -1, which marks a free pointer, so a mouse press and a touch shut each other out
// through the same field.
constexpr int kMouse = -2;

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* data) {
  auto& input = *static_cast<WebInputSource*>(data);
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& t = event->touches[i];
    // The event lists fingers that did not change as well; without this test a resting finger
    // would send events whenever another one moves.
    if (!t.isChanged) continue;
    const Vec2 at{static_cast<float>(t.targetX), static_cast<float>(t.targetY)};
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (input.owner() != -1) continue;
      input.owner() = t.identifier;
      input.push(PointerEvent::Kind::Down, at);
    } else if (t.identifier == input.owner()) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        input.push(PointerEvent::Kind::Move, at);
      } else {
        // Cancelled touches also end here, so a Down is followed by an Up when the browser takes
        // the gesture away.
        input.push(PointerEvent::Kind::Up, at);
        input.owner() = -1;
      }
    }
  }
  return EM_TRUE;  // no scrolling, zooming or emulated mouse events on the canvas
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* data) {
  auto& input = *static_cast<WebInputSource*>(data);
  const Vec2 at{static_cast<float>(event->targetX), static_cast<float>(event->targetY)};
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    if (event->button != 0 || input.owner() != -1) return EM_FALSE;
    input.owner() = kMouse;
    input.push(PointerEvent::Kind::Down, at);
  } else if (input.owner() == kMouse) {
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      input.push(PointerEvent::Kind::Move, at);
    } else if (event->button == 0) {
      // Releasing another button leaves the press going; only the main button ends it.
      input.push(PointerEvent::Kind::Up, at);
      input.owner() = -1;
    }
  }
  return EM_TRUE;
}

}  // namespace

// `this` is handed to the browser as callback data, so the object has to stay where it is; copying
// is deleted.
WebInputSource::WebInputSource(const WebCanvas& canvas) : canvas_(canvas) {
  const char* target = canvas_.selector().c_str();
  emscripten_set_touchstart_callback(target, this, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(target, this, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(target, this, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(target, this, EM_TRUE, onTouch);
  emscripten_set_mousedown_callback(target, this, EM_TRUE, onMouse);
  // Moves and releases outside the canvas still belong to a press that began on it.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
}

// A null callback removes the listener, so no later event reaches the destroyed object.
WebInputSource::~WebInputSource() {
  const char* target = canvas_.selector().c_str();
  emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

// Scales CSS pixels to the backing store and flips y. With a 390 by 844 canvas backed by 1170 by
// 2532 pixels, the point (100, 44) becomes x = 300 and y = 2532 − 132 = 2400. A canvas without a
// laid-out size would divide by zero, so its events are dropped.
void WebInputSource::push(PointerEvent::Kind kind, Vec2 css) {
  const Vec2 cssSize = canvas_.cssSize(), pixels = canvas_.drawableSize();
  if (cssSize.x <= 0 || cssSize.y <= 0) return;
  const float x = css.x * pixels.x / cssSize.x;
  const float y = pixels.y - css.y * pixels.y / cssSize.y;
  queue_.push_back({kind, {x, y}});
}

// Appends in arrival order, leaving what `out` already holds, then empties the queue so each event
// is delivered once.
void WebInputSource::poll(const World&, std::vector<PointerEvent>& out) {
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

}  // namespace cf
