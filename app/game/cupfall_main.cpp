// cupfall: the game. In a window when a display is present; headless with --headless or when
// there is none, where it plays stages by itself (or from a script) and prints what happened.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/autoplay.h"
#include "app/game/game_session.h"
#include "app/game/pointer_script.h"
#include "platform/core/checked_file.h"
#include "platform/core/float_chars.h"
#include "platform/core/log.h"
#include "platform/scene/data_value.h"
#include "platform/sdk/ad_overlay.h"
#include "services/publisher_settings.h"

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

// Turns the command line into one Options object and runs a game session from it, either stepping
// the world in its own loop or handing it to the window loop. parse fills the object through a
// table of value readers, loadSettings adds the publisher's settings, and makeInput picks who
// plays. runWindowed and runHeadless then finish the session options before they construct
// GameSession, since the seed, screen and input go in at construction. Both end with shutdown,
// then check the trace and the saves, and return the exit status that main passes on.
struct Options {
  cupfall::SessionOptions session;
  // Tells a seed the user typed from the default one, so that runWindowed draws from the clock
  // only when none was given.
  bool seedGiven = false;
  bool headless = false;
  bool autoplay = false;
  int stages = 0;      // 0: no limit (headless: 3 by default)
  int untilStage = 0;  // headless: stop once the saved stage number reaches it; 0: no such stop
  // 0 means not given; a headless run then allows 120 seconds per stage end asked for, so 360 for
  // the default 3.
  double maxSeconds = 0;
  std::string script;
  int logo = -1;                        // -1: in a window only
  std::string settingsFile;             // empty: assets/settings/publisher.json
  std::vector<std::string> settings;    // name=value overrides of the publisher's settings
  std::vector<std::string> windowArgs;  // passed on to the window loop
};

// ---------------------------------------------------------------- option values
// Each reader returns what is wrong with the text, or nothing when it read the value.

using Problem = std::optional<std::string>;

// Reads the whole text or refuses it: from_chars takes no leading space, plus sign or, for an
// unsigned type, minus sign, and the check on `stop` refuses trailing characters. So "-1", "+7"
// and "12x" are all problems, and a number beyond 64 bits comes back as an error code.
Problem readSeed(const std::string& text, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, out);
  if (text.empty() || ec != std::errc() || stop != end)
    return "not a whole number from 0 to 18446744073709551615";
  return {};
}

// Both bounds are inclusive, and `out` changes only on success. Parsing into a long long first
// lets a number too big for int, such as 3000000000, fail the range test instead of being cut down
// by the cast.
Problem readCount(const std::string& text, int lowest, int highest, int& out) {
  const char* end = text.data() + text.size();
  long long n = 0;
  auto [stop, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || ec != std::errc() || stop != end || n < lowest || n > highest) {
    return "not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
  }
  out = static_cast<int>(n);
  return {};
}

// At most about four months: more than any soak needs, and far from any overflow.
constexpr double kMostSeconds = 10'000'000;

Problem readSeconds(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  double d = 0;
  auto [stop, ec] = cf::fromChars(text.data(), end, d);
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(d) || d <= 0 ||
      d > kMostSeconds)
    return "not a number of seconds above 0 and at most 10000000";
  out = d;
  return {};
}

// "540x960": a screen of 64 to 8192 pixels each way.
Problem readScreen(const std::string& text, cf::Vec2& out) {
  const std::size_t x = text.find('x');
  int width = 0, height = 0;
  if (x == std::string::npos || readCount(text.substr(0, x), 64, 8192, width) ||
      readCount(text.substr(x + 1), 64, 8192, height))
    return "not a size WIDTHxHEIGHT of 64 to 8192 pixels each";
  out = {static_cast<float>(width), static_cast<float>(height)};
  return {};
}

Problem readPath(const std::string& text, std::string& out) {
  if (text.empty()) return "an empty path";
  out = text;
  return {};
}

// Overload for the path fields of SessionOptions; the table's readers call readPath the same way
// for both kinds, and the type of the target field chooses. It shares the refusal of empty text
// with the string version.
Problem readPath(const std::string& text, std::filesystem::path& out) {
  std::string path;
  if (Problem p = readPath(text, path)) return p;
  out = path;
  return {};
}

// ---------------------------------------------------------------- the option table

struct ValueOption {
  // The option and its value's placeholder in one string, parted by a space; optionName cuts it
  // there for matching, while the help prints it whole.
  const char* name;
  const char* help;  // the lines of --help after the name
  // Stores the value into Options and returns the problem, if there is one; parse adds the
  // option's name and the text to the message, so a reader need not repeat them.
  std::function<Problem(Options&, const std::string&)> read;
};

std::vector<ValueOption> valueOptions() {
  return {
      {"--seed N",
       "seed of every random draw (headless: 1; in a window: from the clock,\n"
       "printed so the run can be replayed)",
       [](Options& o, const std::string& v) {
         o.seedGiven = true;
         return readSeed(v, o.session.seed);
       }},
      {"--data-dir DIR",
       "where the saved state lives (default $CUPFALL_DATA_DIR,\n"
       "$XDG_DATA_HOME/cupfall or ~/.local/share/cupfall)",
       [](Options& o, const std::string& v) { return readPath(v, o.session.dataDir); }},
      {"--assets DIR",
       "the assets folder (default $CUPFALL_ASSETS, else found next to\n"
       "the executable's build or install folder)",
       [](Options& o, const std::string& v) { return readPath(v, o.session.assetsDir); }},
      {"--scene FILE", "the game scene (default DIR/scenes/game.json of the assets)",
       [](Options& o, const std::string& v) { return readPath(v, o.session.scenePath); }},
      {"--course FILE",
       "the course's stage table (default: the one the scene names,\n"
       "assets/course/stages.json)",
       [](Options& o, const std::string& v) { return readPath(v, o.session.coursePath); }},
      {"--stages N", "stop after N stage ends, 1 to 1000000 (headless default 3)",
       [](Options& o, const std::string& v) { return readCount(v, 1, 1000000, o.stages); }},
      {"--until-stage N",
       "headless: stop once stage number N is reached (stages 0 to N-1\n"
       "cleared), or at the --stages limit",
       [](Options& o, const std::string& v) { return readCount(v, 1, 1000000, o.untilStage); }},
      {"--script FILE",
       "timed pointer events: lines \"<seconds> down|up|move <x> <y>\"\n"
       "(real seconds since start, so that a tap can end a freeze of\n"
       "game time; pixels from the bottom left)",
       [](Options& o, const std::string& v) { return readPath(v, o.script); }},
      {"--trace FILE", "one JSON object per line for each event of the run",
       [](Options& o, const std::string& v) { return readPath(v, o.session.tracePath); }},
      {"--screen WxH",
       "headless: the screen's size in pixels (default 540x960), which the\n"
       "camera frames the course for",
       [](Options& o, const std::string& v) { return readScreen(v, o.session.screen); }},
      {"--max-seconds S", "stop after S seconds of real time (a safety stop), at most 10000000",
       [](Options& o, const std::string& v) { return readSeconds(v, o.maxSeconds); }},
      {"--physics NAME", "the physics solver: ball (default) or ode; else $CUPFALL_PHYSICS",
       [](Options& o, const std::string& v) -> Problem {
         o.session.physics = cf::solverFromName(v);
         if (!o.session.physics) return "not a physics solver (ball or ode)";
         return {};
       }},
      {"--settings FILE", "the publisher's settings (default assets/settings/publisher.json)",
       [](Options& o, const std::string& v) { return readPath(v, o.settingsFile); }},
      {"--setting NAME=VAL", "override one of them (after CUPFALL_* environment variables)",
       [](Options& o, const std::string& v) -> Problem {
         if (v.find('=') == std::string::npos) return "expected NAME=VALUE";
         o.settings.push_back(v);
         return {};
       }},
  };
}

/// The option's name without its value's placeholder ("--seed N" is "--seed").
std::string optionName(const ValueOption& option) {
  // The cut gives the exact word that parse compares, so "--setting" and "--settings" stay two
  // different options. A name without a space would be kept whole, because substr accepts npos as
  // a length.
  std::string name = option.name;
  return name.substr(0, name.find(' '));
}

void printHelp() {
  std::printf(
      "usage: cupfall [options]\n"
      "Drag the cup, tip it, multiply the balls, fill the goal cup.\n"
      "Opens a window when a display is present; otherwise (or with --headless) plays by\n"
      "itself and prints one line per stage end and a summary.\n\n"
      "  --headless          run without a window\n"
      "  --autoplay          let the bot play (the default when headless without --script)\n"
      "  --logo, --no-logo   open with the publisher's logo (default: in a window only)\n");
  for (const ValueOption& option : valueOptions()) {
    std::string help = option.help;
    std::string indented;
    for (char c : help)
      indented += c == '\n' ? std::string("\n") + std::string(22, ' ') : std::string(1, c);
    std::printf("  %-19s %s\n", option.name, indented.c_str());
  }
  std::printf(
      "  --help              this text\n\n"
      "exit status: 0 done; 1 the scene, a script or the saved state could not be used, or\n"
      "the trace could not be written; 2 a bad option or setting; 3 stopped by --max-seconds;\n"
      "4 saving failed, so the progress of the run was not kept\n");
#ifdef CUPFALL_HAS_WINDOW
  std::printf("\nwindow options:\n%s", cf::appOptionsHelp().c_str());
#endif
}

/// Reads the command line; false (with the reason printed) for a bad option or value.
bool parse(int argc, char** argv, Options& o, bool& help) {
  // The program's own name is dropped here; runWindowed puts one back in front of the arguments it
  // passes on.
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<ValueOption> options = valueOptions();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The scan goes on after --help, so a bad value further along still makes parse fail, and main
    // then returns 2 without printing the help.
    if (a == "--help" || a == "-h") {
      help = true;
      continue;
    }
    if (a == "--headless") {
      o.headless = true;
      continue;
    }
    if (a == "--autoplay") {
      o.autoplay = true;
      continue;
    }
    if (a == "--logo" || a == "--no-logo") {
      // The last of several logo options wins. Without one the field stays -1, which each of the
      // two run functions reads as its own default.
      o.logo = a == "--logo" ? 1 : 0;
      continue;
    }
    auto option = std::find_if(options.begin(), options.end(),
                               [&](const ValueOption& v) { return optionName(v) == a; });
    // Any word the table does not know is kept in order, including the separate value of a window
    // option. Whether it is valid is decided later: by cf::parseAppOptions for a window, or by
    // main, which refuses all leftovers for a headless run.
    if (option == options.end()) {
      o.windowArgs.push_back(a);
      continue;
    }
    // An option right after another one is a forgotten value, never a value.
    if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
      // For "--seed --headless" this prints "--seed needs a value, got the option --headless". A
      // single dash passes the test above, so "--stages -5" reaches readCount and gets its message
      // about the range.
      std::fprintf(stderr, "cupfall: %s needs a value%s\n", a.c_str(),
                   i + 1 < args.size() ? (", got the option " + args[i + 1]).c_str() : "");
      return false;
    }
    // Advancing `i` here consumes the value, so that the loop does not take it for an option of
    // its own.
    const std::string& value = args[++i];
    if (Problem problem = option->read(o, value)) {
      std::fprintf(stderr, "cupfall: %s \"%s\": %s\n", a.c_str(), value.c_str(), problem->c_str());
      return false;
    }
  }
  return true;
}

// Picks the player: a script comes before the bot, and the bot before the device. A null `device`
// means there is no person to play, so the bot takes over even without --autoplay. The seed and
// screen must be final before the call, because the script and the bot copy or use them as they
// are now. A device that is not chosen is destroyed with the parameter.
std::unique_ptr<cf::InputSource> makeInput(const Options& o,
                                           std::unique_ptr<cf::InputSource> device) {
  if (!o.script.empty()) {
    // Real time: the first stage's colour lesson stands game time still until a tap, so a
    // game-time script could never reach the tap that ends it.
    auto scripted =
        std::make_unique<cf::ScriptedInput>(o.session.screen, cf::ScriptedInput::Clock::RealTime);
    try {
      cupfall::loadPointerScript(o.script, *scripted);
    } catch (const cf::DataError& e) {
      // Rethrown under the option's name, so the message main prints tells which input was at
      // fault.
      throw cf::DataError(std::string("--script: ") + e.what());
    }
    return scripted;
  }
  if (o.autoplay || !device) {
    return std::make_unique<cupfall::AutoplayInput>(o.session.seed, o.session.screen);
  }
  return device;
}

/// Says so when the trace could not be written in full.
bool traceWritten(cupfall::GameSession& session, const Options& o) {
  if (session.traceWritten()) return true;
  std::fprintf(stderr, "cupfall: --trace \"%s\": writing the trace failed\n",
               o.session.tracePath.c_str());
  return false;
}

/// Refuses a trace file that cannot be opened for writing, before anything runs.
bool traceOpens(const Options& o) {
  if (o.session.tracePath.empty()) return true;
  // Appending leaves what is there until the run starts; the run then writes it anew.
  cf::OutputFile probe = cf::OutputFile::open(o.session.tracePath, cf::OutputFile::Mode::Append);
  if (probe.isOpen()) return true;
  std::fprintf(stderr, "cupfall: --trace \"%s\": %s\n", o.session.tracePath.c_str(),
               probe.problem().c_str());
  return false;
}

void printEnd(const cupfall::StageEnd& e) {
  std::printf("stage %d: %s, %d balls in the goal, ball count %d (%.1f s)\n", e.stage,
              e.cleared ? "clear" : "fail", e.goalBalls, e.ballCount, e.time);
  // Flushed line by line so that progress shows at once even when the output goes to a pipe or a
  // file, where stdout is normally buffered in blocks.
  std::fflush(stdout);
}

// The publisher's settings: the file, then the environment, then --setting. Throws
// Vantora::SettingError for a bad value, cf::DataError for a file that cannot be used.
void loadSettings(Options& o) {
  std::string file =
      o.settingsFile.empty()
          ? Vantora::defaultSettingsPath(
                cupfall::GameSession::findScene(o.session.scenePath, o.session.assetsDir).string())
          : o.settingsFile;
  auto& settings = o.session.publisher.settings;
  // The file next to the assets is optional: without it the defaults hold.
  cf::FileCheck check = cf::checkFile(file);
  if (!o.settingsFile.empty() || check.status == cf::FileCheck::Status::Regular) {
    settings = Vantora::loadPublisherSettings(file);
  } else if (check.status == cf::FileCheck::Status::Refused) {
    throw cf::DataError(file + ": " + check.problem);
  }
  Vantora::applyEnvironment(settings);
  for (const auto& s : o.settings) {
    auto eq = s.find('=');
    std::string problem = eq == std::string::npos ? "expected NAME=VALUE, got " + s
                                                  : settings.set(s.substr(0, eq), s.substr(eq + 1));
    if (!problem.empty()) throw Vantora::SettingError("--setting: " + problem);
  }
}

int runHeadless(Options& o) {
  o.session.publisher.headless = true;
  o.session.startWithLogo = o.logo == 1;
  int stages = o.stages > 0 ? o.stages : 3;
  double maxSeconds = o.maxSeconds > 0 ? o.maxSeconds : 120.0 * stages;
  cupfall::GameSession session(o.session, makeInput(o, nullptr));
  std::printf("cupfall: headless, seed %llu, stage %d, %d stage ends to play\n",
              static_cast<unsigned long long>(o.session.seed), session.stage().stageNumber() + 1,
              stages);
  std::size_t printed = 0;
  auto reached = [&] {
    return o.untilStage > 0 && session.store().getInt("BallStageLevel", 0) >= o.untilStage;
  };
  // A cleared stage's payout runs on to the next stage and its save before the run stops.
  auto playing = [&] {
    return (static_cast<int>(session.stageEnds().size()) < stages && !reached()) ||
           session.payoutPending();
  };
  while (playing() && session.world().time().realtime < maxSeconds) {
    session.step();
    while (printed < session.stageEnds().size())
      printEnd(session.stageEnds()[printed++]);
  }
  int cleared = 0;
  for (const auto& e : session.stageEnds())
    cleared += e.cleared ? 1 : 0;
  // Stopped with stages still to play, or inside a clear's payout: the stage the payout
  // belonged to is kept whole or not at all, so its result is lost with the stop.
  bool timedOut = playing();
  bool cutPayout = session.payoutPending();
  session.shutdown();
  // A stage number that never reached the disk is no saved stage number.
  int failedSaves = session.store().failedSaves();
  std::string saved =
      failedSaves == 0
          ? "saved stage number " + std::to_string(session.store().getInt("BallStageLevel", 0))
          : "saving failed (" + std::to_string(failedSaves) +
                (failedSaves == 1 ? " save" : " saves") + "), the progress of this run is not kept";
  std::printf(
      "summary: %zu stage ends, %d cleared, %zu failed; %s%s\n", session.stageEnds().size(),
      cleared, session.stageEnds().size() - cleared, saved.c_str(),
      !timedOut ? ""
      : cutPayout
          ? "; stopped by --max-seconds before the last clear was paid out, so it is not kept"
          : "; stopped by --max-seconds");
  std::fflush(stdout);
  if (!traceWritten(session, o)) return 1;
  if (failedSaves > 0) return 4;
  return timedOut ? 3 : 0;
}

#ifdef CUPFALL_HAS_WINDOW
/// A seed from the wall clock, for a window game started without --seed.
std::uint64_t clockSeed() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  // Small enough to type back in; two launches in one microsecond are not a concern.
  return static_cast<std::uint64_t>(micros) % 1000000000000ull;
}

int runWindowed(Options& o) {
  // Rebuilds an argument list like main's, with a program name in front. The other pointers lead
  // into the strings of o.windowArgs, which must stay unchanged while the list is in use.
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
  // The window is declared before the session, so it is destroyed after it; the renderer added to
  // the session's world below holds on to this window.
  auto window = cf::openAppWindow("Cupfall", app, &error);
  if (!window) {
    std::fprintf(stderr, "cupfall: no window (%s); running headless\n", error.c_str());
    // This return comes before the screen and seed are replaced, so the fallback plays with the
    // same defaults as a run started with --headless.
    return runHeadless(o);
  }
  // A bot or a script plays on the window's own screen size, so the HUD fills the window.
  o.session.screen = window->drawableSize();
  // Every launch plays new draws; the printed seed replays this one.
  if (!o.seedGiven) o.session.seed = clockSeed();
  std::printf("cupfall: seed %llu (replay this run with --seed %llu)\n",
              static_cast<unsigned long long>(o.session.seed),
              static_cast<unsigned long long>(o.session.seed));
  std::fflush(stdout);
  auto device = std::make_unique<cf::SdlInputSource>(*window);
  // Kept because ownership of the device moves into makeInput and then into the session, while
  // runAppLoop still needs to reach it. Moving the unique_ptr does not change the object's
  // address. When makeInput picks a script or the bot, the device is gone, and the pointer must be
  // cleared before the loop gets it.
  cf::SdlInputSource* sdl = device.get();
  auto input = makeInput(o, std::move(device));
  if (input.get() != sdl) sdl = nullptr;  // a bot or a script plays; the window only shows
  o.session.publisher.headless = false;   // the player closes full-screen ads
  o.session.startWithLogo = o.logo != 0;
#ifdef CUPFALL_HAS_SOUND_DEVICE
  // Sound and rumble are set only on this path, so a headless run leaves both unset.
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
  look.assetsRoot = o.session.scenePath.empty()
                        ? cupfall::GameSession::findAssets(o.session.assetsDir).string()
                        : o.session.scenePath.parent_path().parent_path().string();
  if (!renderer.init(look, &error)) {
    std::fprintf(stderr, "cupfall: %s\n", error.c_str());
    return 1;
  }
  int code = cf::runAppLoop(session.world(), *window, renderer, sdl, app);
  session.shutdown();
  // traceWritten is called first so that its message appears even when the loop has already
  // failed. An error from the loop keeps its own code, and a failed trace takes precedence over
  // failed saves, as in a headless run.
  if (!traceWritten(session, o) && code == 0) code = 1;
  if (session.store().failedSaves() > 0) {
    std::fprintf(stderr,
                 "cupfall: saving failed (%d saves), the progress of this run is not kept\n",
                 session.store().failedSaves());
    if (code == 0) code = 4;
  }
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
  if (!traceOpens(o)) return 2;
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
  } catch (const Vantora::SettingError& e) {
    std::fprintf(stderr, "cupfall: %s\n", e.what());
    return 2;  // a bad setting is a bad option, wherever it was given
  } catch (const cf::DataError& e) {
    std::fprintf(stderr, "cupfall: %s\n", e.what());
    return 1;
  } catch (const cf::StoreInUse& e) {
    std::fprintf(stderr,
                 "cupfall: another copy of the game%s is using the saved state in %s; close it "
                 "first, or give this one its own --data-dir\n",
                 e.holder > 0 ? (" (process " + std::to_string(e.holder) + ")").c_str() : "",
                 cf::dataDirectory(o.session.dataDir.string()).c_str());
    return 1;
  } catch (const cf::StoreUnusable& e) {
    std::fprintf(stderr, "cupfall: %s\n", e.what());
    return 1;
  }
}
