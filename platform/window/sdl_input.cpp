/*
 * Turns SDL mouse events into pointer events in drawable pixels, queued until poll hands them over
 * in arrival order. held_ tracks the left press, so a second down or an unmatched up is ignored.
 */
#include "platform/window/sdl_input.h"

#include <SDL.h>

namespace cf {

// Flips y as well as scaling: in an 800 x 600 window with a 1600 x 1200 drawable, (100, 50)
// becomes (200, 1100).
Vec2 SdlInputSource::toPixels(Vec2 p, Vec2 window, Vec2 drawable) {
  float sx = window.x > 0 ? drawable.x / window.x : 1;
  float sy = window.y > 0 ? drawable.y / window.y : 1;
  return {p.x * sx, drawable.y - p.y * sy};
}

bool SdlInputSource::handleEvent(const SDL_Event& e) {
  // Also remembers the position, because a focus loss carries none and ends the press there.
  auto at = [&](int x, int y) {
    last_ = toPixels({static_cast<float>(x), static_cast<float>(y)}, window_.windowSize(),
                     window_.drawableSize());
    return last_;
  };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || held_) return false;
      held_ = true;
      queue_.push_back({PointerEvent::Kind::Down, at(e.button.x, e.button.y)});
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || !held_) return false;
      held_ = false;
      queue_.push_back({PointerEvent::Kind::Up, at(e.button.x, e.button.y)});
      return true;
    case SDL_MOUSEMOTION:
      queue_.push_back({PointerEvent::Kind::Move, at(e.motion.x, e.motion.y)});
      return true;
    case SDL_WINDOWEVENT:
      // A release outside a window that lost focus never arrives: end the press.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && held_) {
        held_ = false;
        queue_.push_back({PointerEvent::Kind::Up, last_});
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Appends to `out`, then empties the queue so no event is delivered twice.
void SdlInputSource::poll(const World&, std::vector<PointerEvent>& out) {
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

}  // namespace cf
