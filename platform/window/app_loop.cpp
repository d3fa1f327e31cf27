/*
 * Turns command-line options into settings, opens the window and runs the frame loop.
 * parseAppOptions fills an AppOptions, openAppWindow reads its window fields, and runAppLoop reads
 * the rest. A frame handles events, picks its time step, requests a due screenshot, steps the
 * world, collects the screenshot's result and then sleeps off the spare time. The screenshot has
 * to be requested before the step and collected after it, and one request is finished before the
 * next is made.
 */
#include "platform/window/app_loop.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"

namespace cf {
namespace {

// With --draw-near-screenshots, frames this many seconds before a screenshot are drawn too,
// so that the renderer's buffers are warm.
constexpr double kDrawAhead = 0.1;
// The longest time an option may name: about four months.
constexpr double kMostSeconds = 10'000'000;
constexpr int kMostPixels = 16384;

// The %g format drops trailing zeros and turns to an exponent for large values: 1 gives "1" and
// 10000000 gives "1e+07".
std::string secondsText(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

// "WIDTHxHEIGHT", each a whole number from 1 to kMostPixels, nothing around them.
bool readSize(const std::string& text, int& width, int& height) {
  std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  // Succeeds only if the digits fill the whole span. "540x960" splits at index 3 into 540 and 960,
  // while "540x960x2" fails because the second number stops before its end. The range check also
  // turns down negative numbers, which from_chars accepts.
  auto whole = [](const char* first, const char* last, int& out) {
    auto [stop, ec] = std::from_chars(first, last, out);
    return first != last && stop == last && ec == std::errc() && out >= 1 && out <= kMostPixels;
  };
  const char* begin = text.data();
  return whole(begin, begin + x, width) && whole(begin + x + 1, begin + text.size(), height);
}

}  // namespace

std::string appOptionsHelp() {
  return "  --screenshot FILE   write a PNG of the window (repeatable); quit after the last\n"
         "  --at SECONDS        when to take the screenshot named before it (seconds since\n"
         "                      start, 0 to 10000000, default 1)\n"
         "  --draw-near-screenshots  draw only the frames just before each screenshot\n"
         "  --quit-after S      quit after S seconds (0 to 10000000; 0: when the window closes)\n"
         "  --fixed-step S      advance each frame by S seconds (0 to 1) instead of the real\n"
         "                      clock; 0: the real clock\n"
         "  --size WxH          window size in points (default 540x960)\n"
         "  --no-vsync          do not wait for the display between frames\n"
         "  --dev-panel         start with the developer panel shown (F1 or ` toggles it)\n"
         "  --panel-in-screenshot  keep the developer panel in the screenshot\n"
         "  --require-x11       fail unless the window is on a real X11 display\n"
         "  --frame-times FILE  write each frame's number and milliseconds of work\n";
}

bool parseAppOptions(int argc, char** argv, AppOptions& out, std::vector<std::string>& rest,
                     std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument whatever it looks like, even another option, and moves `i` past it
    // so that the main loop does not see it again.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    // A number of seconds from `lowest` to `highest`; NaN, infinities and trailing text fail.
    auto number = [&](const char* name, double lowest, double highest, double& to) {
      const char* v = value(name);
      if (!v) return fail(std::string(name) + " needs a value");
      const char* end = v + std::strlen(v);
      double d = 0;
      auto [stop, ec] = std::from_chars(v, end, d);
      // The range test is written as a negated "inside" check because comparisons with NaN are
      // false, so NaN ends up rejected.
      if (stop == v || stop != end || ec != std::errc() || !(d >= lowest && d <= highest)) {
        return fail(std::string(name) + ": not a number of seconds from " + secondsText(lowest) +
                    " to " + secondsText(highest) + ": " + v);
      }
      to = d;
      return true;
    };
    if (a == "--screenshot") {
      const char* v = value("--screenshot");
      if (!v) return fail("--screenshot needs a file name");
      out.screenshots.push_back({v});
    } else if (a == "--at") {
      double at = 0;
      if (!number("--at", 0, kMostSeconds, at)) return false;
      if (out.screenshots.empty()) return fail("--at follows the --screenshot it times");
      // Times only the latest screenshot. With "--screenshot a.png --at 2 --screenshot b.png",
      // a.png is due at 2 and b.png keeps the default of 1, so b.png is taken first.
      out.screenshots.back().at = at;
    } else if (a == "--draw-near-screenshots") {
      out.drawNearScreenshots = true;
    } else if (a == "--quit-after") {
      if (!number("--quit-after", 0, kMostSeconds, out.quitAfter)) return false;
    } else if (a == "--fixed-step") {
      double s = 0;
      if (!number("--fixed-step", 0, 1, s)) return false;
      out.fixedStep = static_cast<float>(s);
    } else if (a == "--size") {
      const char* v = value("--size");
      int w = 0, h = 0;
      if (!v || !readSize(v, w, h))
        return fail("--size wants WIDTHxHEIGHT, each from 1 to 16384, e.g. 540x960");
      out.width = w;
      out.height = h;
    } else if (a == "--no-vsync") {
      out.vsync = false;
    } else if (a == "--dev-panel") {
      out.showDevPanel = true;
    } else if (a == "--panel-in-screenshot") {
      out.panelInScreenshot = true;
    } else if (a == "--require-x11") {
      out.requireX11 = true;
    } else if (a == "--frame-times") {
      const char* v = value("--frame-times");
      if (!v) return fail("--frame-times needs a file name");
      out.frameTimes = v;
    } else {
      // Not an error here: the caller decides what to do with arguments left in `rest`.
      rest.push_back(a);
    }
  }
  return true;
}

std::unique_ptr<Window> openAppWindow(const std::string& title, const AppOptions& options,
                                      std::string* error) {
  WindowSettings ws;
  ws.title = title;
  ws.width = options.width;
  ws.height = options.height;
  ws.vsync = options.vsync;
  auto window = Window::open(ws, error);
  if (window && options.requireX11 && window->videoDriver() != "x11") {
    if (error) {
      *error = "the window runs on the '" + window->videoDriver() +
               "' video driver, not a real X11 display";
    }
    // The window is already open at this point; leaving the function destroys it through its
    // unique_ptr.
    return nullptr;
  }
  return window;
}

int runAppLoop(World& world, Window& window, WindowRenderer& renderer, SdlInputSource* input,
               const AppOptions& options) {
  if (options.showDevPanel && renderer.devPanel()) renderer.devPanel()->setVisible(true);
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency; };
  double last = now();
  std::vector<ScreenshotRequest> shots = options.screenshots;
  // A stable sort keeps screenshots with equal times in command-line order.
  std::stable_sort(
      shots.begin(), shots.end(),
      [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.at < b.at; });
  std::size_t nextShot = 0;
  bool screenshotAsked = false;
  std::FILE* frameTimes = nullptr;
  if (!options.frameTimes.empty()) {
    frameTimes = std::fopen(options.frameTimes.c_str(), "w");
    if (!frameTimes) {
      log::error("--frame-times: cannot write " + options.frameTimes);
      return 1;
    }
  }
  // Closes the file on whichever return leaves the loop; it does nothing when no file was asked
  // for.
  struct Closer {
    std::FILE*& f;
    ~Closer() {
      if (f) std::fclose(f);
    }
  } closeFrameTimes{frameTimes};
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return 0;
      // Escape and the close button are handled before the panel and the game, so neither can
      // swallow them.
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) return 0;
      if (DevPanel* panel = renderer.devPanel(); panel && panel->handleEvent(e)) continue;
      if (input) input->handleEvent(e);
    }
    // A minimised window draws nothing; do not spin.
    if (SDL_GetWindowFlags(window.handle()) & SDL_WINDOW_MINIMIZED) SDL_Delay(50);
    const double frameStart = now();
    float dt = options.fixedStep > 0 ? options.fixedStep : static_cast<float>(frameStart - last);
    last = frameStart;

    // The time this frame should reach once the step adds dt. With a fixed step of 0.5 and a
    // screenshot due at 1, the frame starting at 0.5 already counts as due, so the picture shows
    // the world at 1 and not one frame later.
    const double realtime = world.time().realtime + dt;
    const bool shotDue = nextShot < shots.size() && realtime >= shots[nextShot].at;
    // The flag stays set until the result arrives, so a result that takes several frames does not
    // lead to a second request.
    if (shotDue && !screenshotAsked) {
      renderer.requestScreenshot(shots[nextShot].path, options.panelInScreenshot);
      screenshotAsked = true;
    }
    if (options.drawNearScreenshots) {
      // Trails and tweens follow game time, not drawing: skipped frames change nothing.
      const bool near = nextShot < shots.size() && realtime >= shots[nextShot].at - kDrawAhead;
      // A screenshot due at 1.0 switches drawing on from 0.9. `nextShot` moves on only after the
      // file is written, so drawing stays on while a request is pending. Without any screenshots
      // this option draws nothing.
      renderer.setDrawing(near);
    }
    world.step(dt);
    if (DevPanel* panel = renderer.devPanel()) panel->recordFrame(dt);
    if (frameTimes) {
      std::fprintf(
          frameTimes, "%llu %.2f %.2f\n", static_cast<unsigned long long>(world.time().frameCount),
          (now() - frameStart) * 1000.0, static_cast<double>(renderer.renderMilliseconds()));
    }

    if (screenshotAsked) {
      if (auto done = renderer.screenshotResult()) {
        if (!*done) {
          log::error("screenshot failed: " + renderer.screenshotError());
          return 1;
        }
        std::printf("wrote %s at %.2f s (frame %llu)\n", shots[nextShot].path.c_str(),
                    world.time().realtime,
                    static_cast<unsigned long long>(world.time().frameCount));
        std::fflush(stdout);
        screenshotAsked = false;
        // Screenshots due at the same time are taken in separate frames, since the next one is
        // requested only on the following pass.
        if (++nextShot == shots.size()) return 0;
      }
    }
    if (options.quitAfter > 0 && world.time().realtime >= options.quitAfter) return 0;

    // Pace to the target frame rate; with vsync the swap has already waited.
    const int fps = world.time().targetFrameRate;
    if (fps > 0 && options.fixedStep <= 0) {
      // At 60 frames a second a frame has 16.67 ms; after 5 ms of work, 11.67 are spare and the
      // delay is cut to 11 whole milliseconds. A spare time of 1 ms or less is not slept at all.
      // Fixed-step runs skip this and go as fast as they can.
      const double spare = 1.0 / fps - (now() - frameStart);
      if (spare > 0.001) SDL_Delay(static_cast<Uint32>(spare * 1000.0));
    }
  }
}

}  // namespace cf
