/*
 * Owns the WebGL2 context of one canvas element and keeps its pixel size in step with the page.
 * Opening sizes the canvas, creates the context and makes it current, in that order. Later calls
 * to fitToPage pick up layout or pixel ratio changes, and the destructor releases the context.
 */
#include "platform/web/web_canvas.h"

#include <GLES3/gl3.h>
#include <emscripten/html5.h>

#include <cmath>

namespace cf {

std::unique_ptr<WebCanvas> WebCanvas::open(const std::string& selector, std::string* error) {
  std::unique_ptr<WebCanvas> canvas(new WebCanvas());
  canvas->selector_ = selector;
  canvas->fitToPage();
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // The renderer draws offscreen with its own multisampling and shows the frame in one blit.
  attributes.antialias = false;
  attributes.depth = true;
  attributes.alpha = false;
  attributes.preserveDrawingBuffer = true;  // a screenshot reads the frame after it is shown
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(selector.c_str(), &attributes);
  // Handles are positive, so zero or less is a failure. context_ is still 0 then, and the
  // destructor has nothing to destroy.
  if (context <= 0) {
    if (error) *error = "this browser gives the page no WebGL2 context";
    return nullptr;
  }
  emscripten_webgl_make_context_current(context);
  canvas->context_ = static_cast<int>(context);
  return canvas;
}

WebCanvas::~WebCanvas() {
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebCanvas::fitToPage() {
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size(selector_.c_str(), &cssWidth, &cssHeight);
  const double ratio = emscripten_get_device_pixel_ratio();
  // A 390 by 844 canvas at ratio 3 gets 1170 by 2532 pixels. The floor of 1 keeps a collapsed
  // canvas from getting an empty backing store.
  const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
  const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
  // Setting a canvas's size clears it even when the size is the same, so unchanged sizes are
  // skipped.
  if (width != static_cast<int>(drawable_.x) || height != static_cast<int>(drawable_.y))
    emscripten_set_canvas_element_size(selector_.c_str(), width, height);
  css_ = {static_cast<float>(cssWidth), static_cast<float>(cssHeight)};
  drawable_ = {static_cast<float>(width), static_cast<float>(height)};
}

std::string WebCanvas::glVersion() const {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return text ? text : "";
}

}  // namespace cf
