#pragma once
// The desktop window and its GL context (SDL2). OpenGL ES 3.0 is asked for first, so the
// renderer runs the same shaders it will run on phones; GL 3.3 core is the fallback.

#include <memory>
#include <string>

#include "platform/core/math.h"

struct SDL_Window;

namespace cf {

enum class GlApi { Es30, Core33 };

struct WindowSettings {
  std::string title = "Cupfall";
  int width = 540;   // screen points
  int height = 960;  // screen points
  bool vsync = true;
  bool resizable = true;
  /// Not shown on screen (benchmarks); still a real window with a real context.
  bool hidden = false;
  bool preferEs = true;
};

class Window {
 public:
  /// Opens the window and makes its context current; nullptr with the reason in `error`.
  static std::unique_ptr<Window> open(const WindowSettings& settings, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// The kind of context that was made (ES 3.0 unless only desktop GL was available).
  GlApi api() const { return api_; }
  /// "OpenGL ES 3.0 Mesa ..." and the like.
  std::string glVersion() const;
  /// The video driver SDL chose ("x11", "wayland", "offscreen", ...).
  std::string videoDriver() const;
  /// The drawable size in pixels (differs from the window size on high-density screens).
  Vec2 drawableSize() const;
  /// The window size in screen points.
  Vec2 windowSize() const;
  /// Shows the frame drawn since the last swap.
  void swap();
  /// The SDL window and GL context, for backends that need them (the developer panel).
  SDL_Window* handle() const { return window_; }
  void* glContext() const { return context_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  GlApi api_ = GlApi::Es30;
};

}  // namespace cf
