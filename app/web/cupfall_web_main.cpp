// cupfall in the browser: the game on the page's canvas, driven by the browser's animation
// callback. The page passes its address's options as arguments:
//   --autoplay   the bot plays (?autoplay)
//   --seed N     seed of every random draw (?seed=N; else from the clock)
//   --hold N     keeps N balls in play once the cup has poured (?hold=N; see held_balls.h)
// Saved state lives in the browser's persistent storage, mounted at /data before main runs;
// the assets, fonts and rasterised pictures come in the page's data file.

#include <emscripten/em_asm.h>
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app/game/autoplay.h"
#include "app/game/game_session.h"
#include "app/web/held_balls.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "platform/core/log.h"
#include "platform/net/md5.h"
#include "platform/scene/data_value.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_input.h"
#include "platform/web/web_renderer.h"
#include "platform/web/web_sound.h"
#include "platform/web/web_storage.h"
#include "registry/game_parts.h"
#include "services/publisher_settings.h"

// clang-format off
EM_JS(char*, cf_random_hex, (), {
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var hex = Array.from(bytes, function(b) { return ("0" + b.toString(16)).slice(-2); }).join("");
  var size = lengthBytesUTF8(hex) + 1, out = _malloc(size);
  stringToUTF8(hex, out, size);
  return out;
});
EM_JS(char*, cf_page_origin, (), {
  var text = location.origin, size = lengthBytesUTF8(text) + 1, out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

namespace {

struct Page {
  std::unique_ptr<cf::WebCanvas> canvas;
  std::unique_ptr<cupfall::GameSession> session;
  std::unique_ptr<cupfall::HeldBalls> held;
  double lastFrame = 0;
  bool hidden = false;
  std::size_t stageEndsShown = 0;
};

// The longest step a frame takes: after a stall the game slows down rather than jumps.
constexpr double kLongestStep = 0.1;

/// Tells the page how the run stands (its tests and the status line read it).
void publishStatus(Page& page) {
  cupfall::GameSession& session = *page.session;
  const auto& ends = session.stageEnds();
  while (page.stageEndsShown < ends.size()) {
    const cupfall::StageEnd& e = ends[page.stageEndsShown++];
    std::printf("stage %d: %s, %d balls in the goal, ball count %d (%.1f s)\n", e.stage,
                e.cleared ? "clear" : "fail", e.goalBalls, e.ballCount, e.time);
  }
  const int cleared = static_cast<int>(
      std::count_if(ends.begin(), ends.end(), [](const auto& e) { return e.cleared; }));
  const cupfall::GameParts* parts = cupfall::GameParts::of(session.world());
  const bool firstColour = !parts || parts->colours->showsFirstColour();
  const double cupX = parts ? parts->cup->object().position().x : 0;
  // clang-format off
  EM_ASM({
    var s = Module['cupfallStatus'] || (Module['cupfallStatus'] = {});
    if (!s.firstFrameAt) s.firstFrameAt = performance.now();
    s.frames = $0; s.stageEnds = $1; s.cleared = $2; s.savedStage = $3; s.ballsInPlay = $4;
    s.width = $5; s.height = $6; s.firstColour = $7 != 0; s.cupX = $8;
    s.phase = UTF8ToString($9); s.inGame = $10 != 0; s.heldBalls = $11;
  }, static_cast<double>(session.world().time().frameCount), static_cast<int>(ends.size()),
     cleared, session.store().getInt("BallStageLevel", 0), session.stage().ballsInPlay(),
     static_cast<int>(page.canvas->drawableSize().x),
     static_cast<int>(page.canvas->drawableSize().y), firstColour ? 1 : 0, cupX,
     cupfall::phaseName(session.stage().phase()), parts ? 1 : 0,
     page.held ? page.held->active() : -1);
  // clang-format on
}

EM_BOOL frame(double now, void* data) {
  Page& page = *static_cast<Page*>(data);
  double dt = page.lastFrame > 0 ? (now - page.lastFrame) / 1000.0 : 1.0 / 60.0;
  page.lastFrame = now;
  if (page.hidden) return EM_TRUE;
  if (page.held) page.held->betweenFrames();
  page.session->step(static_cast<float>(std::min(dt, kLongestStep)));
  publishStatus(page);
  return EM_TRUE;
}

// A hidden tab stands the game still and tells it that focus went; it saves what it has.
EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
  Page& page = *static_cast<Page*>(data);
  page.hidden = event->hidden != 0;
  page.session->world().setFocus(!page.hidden);
  if (page.hidden) cf::syncWebStorage();
  page.lastFrame = 0;
  return EM_FALSE;
}

/// This browser's device id: a random value made on its first visit and kept with the saved
/// state, given to the reports as a digest, as the desktop gives its machine's.
std::string browserDeviceId() {
  const std::string file = std::string(cf::kWebDataDir) + "/device-id";
  std::string id;
  if (std::ifstream in(file); in >> id && id.size() == 32)
    return cf::md5Hex("cupfall-device:" + id);
  char* made = cf_random_hex();
  id = made;
  std::free(made);
  std::ofstream(file) << id << "\n";
  return cf::md5Hex("cupfall-device:" + id);
}

/// The page's own server takes the access report, as the development collector does on the
/// desktop: same origin, so the browser lets the page post it.
std::string pageReportUrl() {
  char* origin = cf_page_origin();
  std::string url = std::string(origin) + "/client/access";
  std::free(origin);
  return url;
}

bool readSeed(const char* text, std::uint64_t& seed) {
  const char* end = text + std::strlen(text);
  auto [stop, ec] = std::from_chars(text, end, seed);
  return ec == std::errc() && stop == end && stop != text;
}

}  // namespace

int main(int argc, char** argv) {
  static Page page;
  cupfall::SessionOptions o;
  bool autoplay = false, seedGiven = false;
  std::uint64_t hold = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--autoplay") == 0) {
      autoplay = true;
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc &&
               readSeed(argv[i + 1], o.seed)) {
      seedGiven = true;
      ++i;
    } else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc && readSeed(argv[i + 1], hold)) {
      ++i;
    } else {
      std::fprintf(stderr, "cupfall: unknown page option %s\n", argv[i]);
    }
  }
  if (!seedGiven) o.seed = static_cast<std::uint64_t>(emscripten_get_now() * 1000.0) % 1000000007u;
  std::printf("cupfall: seed %llu\n", static_cast<unsigned long long>(o.seed));

  std::string error;
  page.canvas = cf::WebCanvas::open("#canvas", &error);
  if (!page.canvas) {
    std::fprintf(stderr, "cupfall: %s\n", error.c_str());
    return 1;
  }
  std::printf("cupfall: %s, %dx%d pixels\n", page.canvas->glVersion().c_str(),
              static_cast<int>(page.canvas->drawableSize().x),
              static_cast<int>(page.canvas->drawableSize().y));
  o.dataDir = cf::kWebDataDir;
  o.assetsDir = "/assets";
  o.screen = page.canvas->drawableSize();
  o.publisher.headless = false;  // the player closes full-screen ads
  o.startWithLogo = true;
  o.soundBackend = [] { return cf::openWebSoundBackend(); };
  try {
    auto& settings = o.publisher.settings;
    settings = Vantora::loadPublisherSettings("/assets/settings/publisher.json");
    settings.deviceId = browserDeviceId();
    settings.developmentReportUrl = pageReportUrl();
    std::unique_ptr<cf::InputSource> input;
    if (autoplay) {
      input = std::make_unique<cupfall::AutoplayInput>(o.seed, o.screen);
    } else {
      input = std::make_unique<cf::WebInputSource>(*page.canvas);
    }
    page.session = std::make_unique<cupfall::GameSession>(o, std::move(input));
  } catch (const cf::DataError& e) {
    std::fprintf(stderr, "cupfall: %s\n", e.what());
    return 1;
  }
  cupfall::GameSession& session = *page.session;
  if (hold > 0) page.held = std::make_unique<cupfall::HeldBalls>(session, static_cast<int>(hold));
  cf::keepWebStorageSynced(session.store());
  session.world().addSystem<cf::AdOverlay>(session.world());
  auto& renderer = session.world().addSystem<cf::WebRenderer>(session.world(), *page.canvas);
  if (!renderer.init(cf::WebRendererSettings{}, &error)) {
    std::fprintf(stderr, "cupfall: %s\n", error.c_str());
    return 1;
  }
  emscripten_set_visibilitychange_callback(&page, EM_FALSE, visibilityChanged);
  emscripten_request_animation_frame_loop(frame, &page);
  return 0;
}
