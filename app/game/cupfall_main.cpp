// cupfall: the game. In a window when a display is present; headless with --headless or when
// there is none, where it plays stages by itself (or from a script) and prints what happened.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game/autoplay.h"
#include "app/game/game_session.h"
#include "app/game/pointer_script.h"
#include "platform/core/log.h"
#include "platform/scene/data_value.h"
#include "platform/sdk/ad_overlay.h"
#include "services/publisher_settings.h"
#include "stage/stage_manager.h"

#ifdef CUPFALL_HAS_WINDOW
#include "platform/window/app_loop.h"
#endif
#ifdef CUPFALL_HAS_SOUND_DEVICE
#include "platform/audio/sdl/sdl_sound_backend.h"
#endif
#ifdef CUPFALL_HAS_RUMBLE
#include "platform/sdk/sdl/sdl_haptics.h"
#endif

namespace {

struct Options {
  cupfall::SessionOptions session;
  bool headless = false;
  bool autoplay = false;
  int stages = 0;      // 0: no limit (headless: 3 by default)
  int untilStage = 0;  // headless: stop once the saved stage number reaches it; 0: no such stop
  double maxSeconds = 0;
  std::string script;
  int logo = -1;                        // -1: in a window only
  std::string settingsFile;             // empty: assets/settings/publisher.json
  std::vector<std::string> settings;    // name=value overrides of the publisher's settings
  std::vector<std::string> windowArgs;  // passed on to the window loop
};

void printHelp() {
  std::printf(
      "usage: cupfall [options]\n"
      "Drag the cup, tip it, multiply the balls, fill the goal cup.\n"
      "Opens a window when a display is present; otherwise (or with --headless) plays by\n"
      "itself and prints one line per stage end and a summary.\n\n"
      "  --headless          run without a window\n"
      "  --autoplay          let the bot play (the default when headless without --script)\n"
      "  --seed N            seed of every random draw (default 1)\n"
      "  --data-dir DIR      where the saved state lives (default $CUPFALL_DATA_DIR,\n"
      "                      $XDG_DATA_HOME/cupfall or ~/.local/share/cupfall)\n"
      "  --scene FILE        the game scene (default assets/scenes/game.json)\n"
      "  --course FILE       the course's stage table (default: the one the scene names,\n"
      "                      assets/course/stages.json)\n"
      "  --stages N          stop after N stage ends (headless default 3)\n"
      "  --until-stage N     headless: stop once stage number N is reached (stages 0 to N-1\n"
      "                      cleared), or at the --stages limit\n"
      "  --script FILE       timed pointer events: lines \"<seconds> down|up|move <x> <y>\"\n"
      "                      (real seconds since start, so that a tap can end a freeze of\n"
      "                      game time; pixels from the bottom left)\n"
      "  --trace FILE        one JSON object per line for each event of the run\n"
      "  --max-seconds S     stop after S seconds of real time (a safety stop)\n"
      "  --physics NAME      the physics solver: ode (default) or ball; else $CUPFALL_PHYSICS\n"
      "  --settings FILE     the publisher's settings (default assets/settings/publisher.json)\n"
      "  --setting NAME=VAL  override one of them (after CUPFALL_* environment variables)\n"
      "  --logo, --no-logo   open with the publisher's logo (default: in a window only)\n"
      "  --help              this text\n");
#ifdef CUPFALL_HAS_WINDOW
  std::printf("\nwindow options:\n%s", cf::appOptionsHelp().c_str());
#endif
}

bool parse(int argc, char** argv, Options& o, bool& help) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto value = [&](std::size_t& i) -> const char* {
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "cupfall: %s needs a value\n", args[i].c_str());
      return nullptr;
    }
    return args[++i].c_str();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--logo" || a == "--no-logo") {
      o.logo = a == "--logo" ? 1 : 0;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--seed" || a == "--data-dir" || a == "--scene" || a == "--course" ||
               a == "--stages" || a == "--until-stage" || a == "--script" || a == "--trace" ||
               a == "--max-seconds" || a == "--physics" || a == "--settings" || a == "--setting") {
      if (!(v = value(i))) return false;
      if (a == "--seed") o.session.seed = std::strtoull(v, nullptr, 10);
      if (a == "--data-dir") o.session.dataDir = v;
      if (a == "--scene") o.session.scenePath = v;
      if (a == "--course") o.session.coursePath = v;
      if (a == "--stages") o.stages = std::atoi(v);
      if (a == "--until-stage") o.untilStage = std::atoi(v);
      if (a == "--script") o.script = v;
      if (a == "--trace") o.session.tracePath = v;
      if (a == "--max-seconds") o.maxSeconds = std::atof(v);
      if (a == "--physics" && !(o.session.physics = cf::solverFromName(v))) {
        std::fprintf(stderr, "cupfall: --physics takes ball or ode, not %s\n", v);
        return false;
      }
      if (a == "--settings") o.settingsFile = v;
      if (a == "--setting") o.settings.push_back(v);
    } else {
      o.windowArgs.push_back(a);
    }
  }
  return true;
}

std::unique_ptr<cf::InputSource> makeInput(const Options& o,
                                           std::unique_ptr<cf::InputSource> device) {
  if (!o.script.empty()) {
    // Real time: the first stage's colour lesson stands game time still until a tap, so a
    // game-time script could never reach the tap that ends it.
    auto scripted =
        std::make_unique<cf::ScriptedInput>(o.session.screen, cf::ScriptedInput::Clock::RealTime);
    cupfall::loadPointerScript(o.script, *scripted);  // throws DataError
    return scripted;
  }
  if (o.autoplay || !device) {
    return std::make_unique<cupfall::AutoplayInput>(o.session.seed, o.session.screen);
  }
  return device;
}

void printEnd(const cupfall::StageEnd& e) {
  std::printf("stage %d: %s, %d balls in the goal, ball count %d (%.1f s)\n", e.stage,
              e.cleared ? "clear" : "fail", e.goalBalls, e.ballCount, e.time);
  std::fflush(stdout);
}

// The publisher's settings: the file, then the environment, then --setting. Throws DataError.
void loadSettings(Options& o) {
  std::string file = o.settingsFile.empty()
                         ? Vantora::defaultSettingsPath(
                               cupfall::GameSession::findScene(o.session.scenePath).string())
                         : o.settingsFile;
  auto& settings = o.session.publisher.settings;
  if (!o.settingsFile.empty() || std::filesystem::exists(file)) {
    settings = Vantora::loadPublisherSettings(file);
  }
  Vantora::applyEnvironment(settings);
  for (const auto& s : o.settings) {
    auto eq = s.find('=');
    std::string problem = eq == std::string::npos ? "expected NAME=VALUE, got " + s
                                                  : settings.set(s.substr(0, eq), s.substr(eq + 1));
    if (!problem.empty()) throw cf::DataError("--setting: " + problem);
  }
}

int runHeadless(Options& o) {
  o.session.publisher.headless = true;
  o.session.startWithLogo = o.logo == 1;
  int stages = o.stages > 0 ? o.stages : 3;
  double maxSeconds = o.maxSeconds > 0 ? o.maxSeconds : 120.0 * stages;
  cupfall::GameSession session(o.session, makeInput(o, nullptr));
  std::printf("cupfall: headless, seed %llu, stage %d, %d stage ends to play\n",
              static_cast<unsigned long long>(o.session.seed),
              cupfall::StageManager::instance ? cupfall::StageManager::instance->stageLevel + 1 : 0,
              stages);
  std::size_t printed = 0;
  auto reached = [&] {
    return o.untilStage > 0 && session.store().getInt("BallStageLevel", 0) >= o.untilStage;
  };
  while (static_cast<int>(session.stageEnds().size()) < stages && !reached() &&
         session.world().time().realtime < maxSeconds) {
    session.step();
    while (printed < session.stageEnds().size())
      printEnd(session.stageEnds()[printed++]);
  }
  // Let a cleared stage's payout reach the next-stage save before stopping.
  if (!session.stageEnds().empty() && session.stageEnds().back().cleared) {
    int next = session.store().getInt("BallStageLevel", 0);
    for (int i = 0; i < 60 * 8 && session.store().getInt("BallStageLevel", 0) == next; ++i) {
      session.step();
    }
  }
  int cleared = 0;
  for (const auto& e : session.stageEnds())
    cleared += e.cleared ? 1 : 0;
  bool timedOut = static_cast<int>(session.stageEnds().size()) < stages && !reached();
  session.shutdown();
  std::printf("summary: %zu stage ends, %d cleared, %zu failed; saved stage number %d%s\n",
              session.stageEnds().size(), cleared, session.stageEnds().size() - cleared,
              session.store().getInt("BallStageLevel", 0),
              timedOut ? "; stopped by --max-seconds" : "");
  return timedOut ? 3 : 0;
}

#ifdef CUPFALL_HAS_WINDOW
int runWindowed(Options& o) {
  std::vector<char*> argv{const_cast<char*>("cupfall")};
  for (auto& a : o.windowArgs)
    argv.push_back(a.data());
  cf::AppOptions app;
  std::vector<std::string> rest;
  std::string error;
  if (!cf::parseAppOptions(static_cast<int>(argv.size()), argv.data(), app, rest, &error)) {
    std::fprintf(stderr, "cupfall: %s\n", error.c_str());
    return 2;
  }
  if (!rest.empty()) {
    std::fprintf(stderr, "cupfall: unknown option %s (see --help)\n", rest[0].c_str());
    return 2;
  }
  auto window = cf::openAppWindow("Cupfall", app, &error);
  if (!window) {
    std::fprintf(stderr, "cupfall: no window (%s); running headless\n", error.c_str());
    return runHeadless(o);
  }
  // A bot or a script plays on the window's own screen size, so the HUD fills the window.
  o.session.screen = window->drawableSize();
  auto device = std::make_unique<cf::SdlInputSource>(*window);
  cf::SdlInputSource* sdl = device.get();
  auto input = makeInput(o, std::move(device));
  if (input.get() != sdl) sdl = nullptr;  // a bot or a script plays; the window only shows
  o.session.publisher.headless = false;  // the player closes full-screen ads
  o.session.startWithLogo = o.logo != 0;
#ifdef CUPFALL_HAS_SOUND_DEVICE
  o.session.soundBackend = [] { return cf::openDeviceSoundBackend(); };
#endif
#ifdef CUPFALL_HAS_RUMBLE
  o.session.haptics = [] { return cf::openControllerHaptics(); };
#endif
  cupfall::GameSession session(o.session, std::move(input));
  session.world().addSystem<cf::AdOverlay>(session.world());  // the player closes ads here
  auto& renderer = session.world().addSystem<cf::WindowRenderer>(session.world(), *window);
  cf::WindowRendererSettings look;
  // Pictures come from the assets folder the scene was loaded from, as the load checked them.
  look.assetsRoot =
      cupfall::GameSession::findScene(o.session.scenePath).parent_path().parent_path().string();
  if (!renderer.init(look, &error)) {
    std::fprintf(stderr, "cupfall: %s\n", error.c_str());
    return 1;
  }
  int code = cf::runAppLoop(session.world(), *window, renderer, sdl, app);
  session.shutdown();
  return code;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool help = false;
  if (!parse(argc, argv, o, help)) return 2;
  if (help) {
    printHelp();
    return 0;
  }
  try {
    loadSettings(o);
#ifdef CUPFALL_HAS_WINDOW
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasDisplay = (display && *display) || (wayland && *wayland);
    if (!o.headless && hasDisplay) return runWindowed(o);
#endif
    if (!o.windowArgs.empty()) {
      std::fprintf(stderr, "cupfall: unknown option %s (see --help)\n", o.windowArgs[0].c_str());
      return 2;
    }
    return runHeadless(o);
  } catch (const cf::DataError& e) {
    std::fprintf(stderr, "cupfall: %s\n", e.what());
    return 1;
  }
}
