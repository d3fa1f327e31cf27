#pragma once
// The page's canvas and its WebGL2 context. The page lays the canvas out to fill the screen;
// its backing store follows that size times the device pixel ratio, so a phone draws at its own
// resolution. Only the browser build has it.

#include <memory>
#include <string>

#include "platform/core/math.h"

namespace cf {

class WebCanvas {
 public:
  /// Makes a WebGL2 context on the canvas `selector` ("#canvas") current; null with the reason.
  static std::unique_ptr<WebCanvas> open(const std::string& selector, std::string* error);
  ~WebCanvas();
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  /// Sets the backing store to the canvas's laid-out size times the device pixel ratio.
  void fitToPage();
  /// The backing store's size in pixels, what the game draws and points in.
  Vec2 drawableSize() const { return drawable_; }
  /// Canvas size in CSS pixels, what pointer events come in.
  Vec2 cssSize() const { return css_; }
  const std::string& selector() const { return selector_; }
  /// "WebGL 2.0 (OpenGL ES 3.0 ...)".
  std::string glVersion() const;

 private:
  WebCanvas() = default;
  std::string selector_;
  int context_ = 0;
  Vec2 drawable_{}, css_{};
};

}  // namespace cf
