/*
 * Builds one playable world and keeps it until exit: it finds the assets, opens the store, adds
 * the engine systems, installs the publisher services and loads the first scene. The constructor
 * does nearly all the work, and its order matters, since later stages use what earlier ones
 * provided to the world. After that, step() advances the world, while a subscription to the stage
 * model turns each finished attempt into a StageEnd record and, when tracing is on, a trace event.
 * Saving ends in shutdown(), which the destructor also calls.
 */
#include "app/game/game_session.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "balls/ball_pool.h"
#include "model/game_layers.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/dev_controls.h"
#include "platform/render/trail.h"
#include "platform/scene/data_value.h"
#include "platform/scene/scene_loader.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/ui/canvas.h"
#include "registry/game_components.h"
#include "services/orvane.h"
#include "stage/course_data.h"
#include "stage/saved_state.h"

namespace cupfall {

namespace {
constexpr const char* kStoreFile = "prefs.json";
constexpr const char* kSceneFile = "scenes/game.json";

// The comma goes in front of a key once the text is no longer empty, so "a" and "b" give "a,b" and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys)
    out += (out.empty() ? "" : ",") + k;
  return out;
}

// The solver the options name, else the environment's, else the ball solver, made for the
// thousands of balls the game pours (ODE stays a choice, to compare the game on both).
cf::SolverKind pickSolver(const std::optional<cf::SolverKind>& chosen) {
  if (chosen) return *chosen;
  const char* name = std::getenv("CUPFALL_PHYSICS");
  // A variable that is set but empty counts as unset. An unknown name throws instead of falling
  // back, so a misspelt solver cannot pass unnoticed as the ball solver.
  if (!name || !*name) return cf::SolverKind::Ball;
  if (auto kind = cf::solverFromName(name)) return *kind;
  throw cf::DataError(std::string("CUPFALL_PHYSICS: unknown physics solver \"") + name +
                      "\" (ball or ode)");
}

// The physics the game is tuned for: layers and which of them touch.
void setUpPhysics(cf::PhysicsWorld& physics) {
  nameGameLayers(physics);
}
}  // namespace

std::filesystem::path GameSession::findAssets(const std::filesystem::path& hint) {
  // The hint and the environment variable are returned unchecked; only the searched candidates are
  // tested for the scene file.
  if (!hint.empty()) return hint;
  if (const char* env = std::getenv("CUPFALL_ASSETS"); env && *env) return env;
  std::vector<std::filesystem::path> candidates;
  // Adds two candidates for each folder up to the root: from /opt/bin come /opt/bin/assets,
  // /opt/bin/share/cupfall/assets, /opt/assets, /opt/share/cupfall/assets and so on. The root is
  // its own parent, so without the break the loop would never end.
  auto upwardFrom = [&](std::filesystem::path dir) {
    for (; !dir.empty(); dir = dir.parent_path()) {
      candidates.push_back(dir / "assets");
      candidates.push_back(dir / "share" / "cupfall" / "assets");
      if (dir == dir.parent_path()) break;
    }
  };
  std::error_code ec;
  // The error code overload keeps a failed read from throwing; the search then goes on without the
  // executable's folders.
  if (auto exe = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) {
    upwardFrom(exe.parent_path());
  }
#ifdef CUPFALL_SOURCE_ASSETS
  candidates.push_back(CUPFALL_SOURCE_ASSETS);
#endif
  upwardFrom(std::filesystem::current_path(ec));
  for (const auto& dir : candidates) {
    // Looks for the scene file and not just the folder, so an unrelated assets folder nearer by is
    // passed over.
    if (std::filesystem::is_regular_file(dir / kSceneFile, ec)) return dir;
  }
  throw cf::DataError("no game scene (assets/" + std::string(kSceneFile) +
                      ") next to the executable, in the source tree or the current directory; "
                      "pass --scene FILE or --assets DIR, or set CUPFALL_ASSETS");
}

std::filesystem::path GameSession::findScene(const std::filesystem::path& hint,
                                             const std::filesystem::path& assets) {
  return hint.empty() ? findAssets(assets) / kSceneFile : hint;
}

GameSession::GameSession(SessionOptions options, std::unique_ptr<cf::InputSource> input)
    : options_(std::move(options)) {
  // Seeded before any system or scene exists, so that random draws made while they are built
  // follow the seed too.
  world_.random().setSeed(options_.seed);

  // Saved state.
  if (options_.persistent) {
    store_ = std::make_unique<cf::KeyValueStore>(cf::dataDirectory(options_.dataDir.string()) /
                                                 kStoreFile);
  } else {
    store_ = std::make_unique<cf::KeyValueStore>();
  }
  world_.provide(store_.get());
  // Runs ahead of the check, so state set up by the caller is checked like state read from disk.
  if (options_.beforeLoad) options_.beforeLoad(*store_);
  checkSavedState(*store_);

  // The run trace.
  std::ostream* out = nullptr;
  if (!options_.tracePath.empty()) {
    if (!traceFile_.open(options_.tracePath.string(), cf::OutputFile::Mode::Truncate)) {
      // A trace file that won't open is only logged and the session carries on; traceWritten()
      // tells the caller later.
      cf::log::error("cannot write the trace file " + options_.tracePath.string() + " (" +
                     traceFile_.problem() + ")");
    }
    out = &traceFile_;
  }
  if (out || options_.keepTrace) {
    trace_ = std::make_unique<cf::Trace>(world_, out, options_.keepTrace);
    world_.provide(trace_.get());
    // The callback uses trace_, which is destroyed before store_. The last save is made in the
    // destructor's body, while both still exist.
    store_->onSave = [this](const std::vector<std::string>& keys, bool ok) {
      trace_->event("save", {{"keys", joined(keys)}, {"ok", ok}});
    };
  }

  // Engine systems, in frame order.
  if (!input) input = std::make_unique<cf::ScriptedInput>(options_.screen);
  input_ = &world_.addSystem<cf::Input>(world_, std::move(input));
  world_.addSystem<cf::UiSystem>(world_);
  auto& physics = world_.addSystem<cf::PhysicsWorld>(world_, pickSolver(options_.physics));
  setUpPhysics(physics);
  cf::DevControls::of(world_).addReadout("physics",
                                         [&physics] { return std::string(physics.solverName()); });
  cf::DevControls::of(world_).addDrawnCount(
      "balls drawn", [](const cf::SceneObject& o) { return o.hasTag(kBallTag); });
  world_.addSystem<cf::CameraSystem>(world_);
  world_.addSystem<cf::TrailSystem>(world_);
  world_.addSystem<cf::SoundSystem>(world_,
                                    options_.soundBackend ? options_.soundBackend() : nullptr);
  if (options_.haptics) haptics_ = options_.haptics();
  // Covers both a missing factory and one that returned null, so haptics() always has an object to
  // refer to.
  if (!haptics_) haptics_ = std::make_unique<cf::NullHaptics>();
  world_.provide<cf::Haptics>(haptics_.get());
  Vantora::PublisherRuntimeOptions publisher = options_.publisher;
  if (options_.persistent && publisher.dataDir.empty()) {
    publisher.dataDir = cf::dataDirectory(options_.dataDir.string());
  }
  publisher.seed = options_.seed;
  if (!publisher.accessReport) publisher.accessReport = options_.persistent;  // tests post none
  if (publisher.assetsDir.empty()) {
    // Two levels up from the scene file: assets/scenes/game.json gives assets.
    publisher.assetsDir =
        findScene(options_.scenePath, options_.assetsDir).parent_path().parent_path();
  }
  Vantora::installPublisherServices(world_, publisher);
  // Must be set before watchStageEnds(), which subscribes through it.
  run_ = &stageRunOf(world_);
  watchStageEnds();

  // Scene 0 is the start-up scene with the logo, which loads the game scene (1) behind it.
  std::filesystem::path scene = findScene(options_.scenePath, options_.assetsDir);
  // Captures both paths by value, because the returned loader is kept by the world and can run
  // after the constructor's locals are gone.
  auto sceneFile = [](std::filesystem::path file, std::filesystem::path course) {
    return [file, course](cf::World& w) {
      cf::ComponentRegistry registry;
      registerGameComponents(registry);
      loadGameScene(w, file, course, registry);
    };
  };
  world_.registerScene(0, "logo", sceneFile(scene.parent_path() / "logo.json", {}));
  world_.registerScene(1, "game", sceneFile(scene, options_.coursePath));
  world_.loadSceneNow(options_.startWithLogo ? 0 : 1);
  // The access report starts once the first scene has loaded.
  world_.service<Vantora::Orvane>()->AfterSceneLoad();
}

GameSession::~GameSession() {
  shutdown();
}

void GameSession::watchStageEnds() {
  ended_ = run_->ended.subscribe([this](bool cleared) {
    StageEnd end;
    // The model counts stages from 0 and the report from 1, so stage number 0 is reported as 1.
    end.stage = run_->stageNumber() + 1;
    end.cleared = cleared;
    end.goalBalls = run_->arrivals();
    end.ballCount = run_->ballsInPlay();
    end.time = world_.time().time;
    ends_.push_back(end);
    if (trace_) {
      trace_->event("stage_end", {{"stage", end.stage},
                                  {"result", std::string(cleared ? "clear" : "fail")},
                                  {"goal", end.goalBalls},
                                  {"balls", end.ballCount}});
    }
  });
}

bool GameSession::payoutPending() const {
  return run_->phase() == StagePhase::Cleared || run_->phase() == StagePhase::PayingOut;
}

bool GameSession::traceWritten() {
  if (options_.tracePath.empty()) return true;
  // Flushed before the test, since a failure to write buffered lines shows in the stream's state
  // only afterwards.
  traceFile_.flush();
  return traceFile_.good();
}

void GameSession::step(float seconds) {
  world_.step(seconds);
}

void GameSession::shutdown() {
  // Makes a second call harmless: after an explicit shutdown() the destructor's call does nothing,
  // so values stored in between are not saved here.
  if (shutDown_) return;
  shutDown_ = true;
  // Values written since the last explicit save reach the disk on a clean exit.
  if (store_ && store_->dirty()) store_->save();
}

}  // namespace cupfall
