// The sandbox: balls falling over boxes with trails, labels and widgets, to check the windowed
// backend by eye and in screenshot tests.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/sandbox/sandbox_scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/window/app_loop.h"

namespace {

void printHelp() {
  std::printf(
      "usage: sandbox [options]\n"
      "Shows balls pouring over boxes, with trails, labels and widgets.\n\n"
      "  --balls N           number of balls (default 300)\n"
      "  --no-trails         draw the balls without trails\n"
      "  --no-physics        move the balls by a small fall of their own\n"
      "  --help              this text\n%s",
      cf::appOptionsHelp().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  cf::AppOptions options;
  std::vector<std::string> rest;
  std::string error;
  // Options left in rest are the sandbox's own. Bad usage exits with 2, a window or renderer that
  // fails to start with 1.
  if (!cf::parseAppOptions(argc, argv, options, rest, &error)) {
    std::fprintf(stderr, "sandbox: %s\n", error.c_str());
    return 2;
  }
  cf::SandboxSettings settings;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--help" || rest[i] == "-h") {
      printHelp();
      return 0;
    } else if (rest[i] == "--balls" && i + 1 < rest.size()) {
      // Steps past the number so that it is not read as an option itself. A final --balls without
      // a number fails the condition above and ends up as an unknown option.
      settings.balls = std::atoi(rest[++i].c_str());
    } else if (rest[i] == "--no-trails") {
      settings.trails = false;
    } else if (rest[i] == "--no-physics") {
      settings.physics = false;
    } else {
      std::fprintf(stderr, "sandbox: unknown option %s (see --help)\n", rest[i].c_str());
      return 2;
    }
  }

  auto window = cf::openAppWindow("Cupfall sandbox", options, &error);
  if (!window) {
    std::fprintf(stderr, "sandbox: %s\n", error.c_str());
    return 1;
  }
  std::printf("sandbox: %s on %s, %d balls\n", window->glVersion().c_str(),
              window->videoDriver().c_str(), settings.balls);

  // Declared after the window, so it is destroyed first: its input source and renderer both refer
  // to the window.
  cf::World world;
  auto source = std::make_unique<cf::SdlInputSource>(*window);
  // The plain pointer is taken before the move hands ownership to the world, because the app loop
  // still needs the source.
  cf::SdlInputSource* input = source.get();
  world.addSystem<cf::Input>(world, std::move(source));
  world.addSystem<cf::UiSystem>(world);
  auto& renderer = world.addSystem<cf::WindowRenderer>(world, *window);
  if (!renderer.init({}, &error)) {
    std::fprintf(stderr, "sandbox: %s\n", error.c_str());
    return 1;
  }
  // Held in a local so that whatever the scene object owns lives until the loop returns.
  cf::SandboxScene scene = cf::buildSandbox(world, settings);
  return cf::runAppLoop(world, *window, renderer, input, options);
}
