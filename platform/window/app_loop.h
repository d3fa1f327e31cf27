#pragma once
// The main loop shared by windowed executables: SDL events, the real clock, frame pacing by the
// world's target frame rate, and the screenshot option.
//
// Common options:
//   --screenshot FILE   write a PNG of the window (repeatable); quit after the last one
//   --at SECONDS        when to take the screenshot named before it (seconds since start;
//                       default 1)
//   --draw-near-screenshots  draw only the frames just before a screenshot (golden pictures:
//                       the game runs as fast as headless, and the picture is the same)
//   --quit-after S      quit after S seconds
//   --fixed-step S      advance every frame by S seconds instead of the real clock
//   --size WxH          window size in points (default 540x960)
//   --no-vsync          do not wait for the display between frames
//   --dev-panel         open with the developer panel shown (F1 or ` toggles it)
//   --panel-in-screenshot  keep the developer panel in the screenshot (left out by default)
//   --require-x11       fail unless SDL runs on a real X11 display
//   --frame-times FILE  write each frame's number and milliseconds of work (the step and the
//                       drawing, the pacing wait left out), one frame a line

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/window/sdl_input.h"
#include "platform/window/window.h"
#include "platform/window/window_renderer.h"

namespace cf {

/// One picture of the window to write.
struct ScreenshotRequest {
  std::string path;
  double at = 1.0;  // seconds of real time since start
};

struct AppOptions {
  /// Taken in order of time; the loop quits after the last.
  std::vector<ScreenshotRequest> screenshots;
  bool drawNearScreenshots = false;
  double quitAfter = 0;  // seconds; 0 runs until the window closes
  float fixedStep = 0;   // seconds per frame; 0 uses the real clock
  int width = 540, height = 960;
  bool vsync = true;
  bool showDevPanel = false;
  bool panelInScreenshot = false;
  bool requireX11 = false;
  std::string frameTimes;  // file for each frame's milliseconds; empty: none
};

/// The help text of the common options.
std::string appOptionsHelp();
/// Parses the common options; arguments it does not know are appended to `rest`. False with
/// the reason in `error` for a malformed value.
bool parseAppOptions(int argc, char** argv, AppOptions& out, std::vector<std::string>& rest,
                     std::string* error);

/// Opens the window for `options`; checks the X11 requirement. Null with the reason.
std::unique_ptr<Window> openAppWindow(const std::string& title, const AppOptions& options,
                                      std::string* error);

/// Runs frames until the window is closed, the time is up or the screenshot is written.
/// Returns the process exit code (non-zero when the screenshot failed).
int runAppLoop(World& world, Window& window, WindowRenderer& renderer, SdlInputSource* input,
               const AppOptions& options);

}  // namespace cf
