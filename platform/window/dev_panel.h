#pragma once
// The developer panel (desktop only): frame time, draw calls, the time scale and every switch,
// readout and count of drawn objects registered in DevControls (the application says what
// to count). Hidden until toggled (F1 or the backquote key) and
// drawn after any screenshot is taken, so it never appears in one.

#include <array>
#include <memory>

#include "platform/core/world.h"
#include "platform/window/gl_renderer.h"
#include "platform/window/press_owner.h"
#include "platform/window/window.h"

union SDL_Event;

namespace cf {

class DevPanel {
 public:
  DevPanel();
  ~DevPanel();
  DevPanel(const DevPanel&) = delete;
  DevPanel& operator=(const DevPanel&) = delete;

  /// Sets up the panel's own UI context on the window; false with the reason.
  bool init(Window& window, std::string* error);
  /// Feeds an SDL event. True when the panel used it, so the game should not see it (the toggle
  /// key, and pointer events over the visible panel).
  bool handleEvent(const SDL_Event& event);

  bool visible() const { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  void toggle() { visible_ = !visible_; }

  /// Records a frame's real duration in seconds, for the frame-time readout.
  void recordFrame(float seconds);
  /// Draws the panel over the frame when visible.
  void draw(World& world, const RenderStats& stats, float renderMilliseconds);

 private:
  bool ready_ = false;
  PressOwner pressOwner_;
  bool visible_ = false;
  std::array<float, 120> frameMs_{};
  int frameCursor_ = 0;
  int framesSeen_ = 0;
};

}  // namespace cf
