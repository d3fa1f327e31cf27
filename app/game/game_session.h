#pragma once
// One run of the game: the world with its engine systems, the saved state, the trace and the
// game scene. The executable drives it headless or in a window; scenario tests drive it frame
// by frame.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/stage_run.h"
#include "platform/audio/sound.h"
#include "platform/core/checked_file.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/solver_kind.h"
#include "platform/sdk/haptics.h"
#include "platform/storage/key_value_store.h"
#include "services/publisher_runtime.h"

namespace cupfall {

struct SessionOptions {
  std::uint64_t seed = 1;
  std::filesystem::path dataDir;     // saved state; empty: the user's data directory
  std::filesystem::path scenePath;   // empty: scenes/game.json in the assets folder
  std::filesystem::path assetsDir;   // empty: found (see GameSession::findAssets)
  std::filesystem::path coursePath;  // the course's stage table; empty: the one the scene names
  std::filesystem::path tracePath;   // empty: no trace file
  bool keepTrace = false;            // keep trace lines in memory (tests)
  bool persistent = true;            // false: the store lives in memory only
  cf::Vec2 screen{540, 960};         // screen size in pixels (headless)
  /// The physics solver; unset: $CUPFALL_PHYSICS ("ball" or "ode"), else the ball solver.
  std::optional<cf::SolverKind> physics;
  /// Runs on the store before the scene loads (tests set up saved state here).
  std::function<void(cf::KeyValueStore&)> beforeLoad;
  /// Makes the sound device backend (the windowed game); empty or nullptr: silent.
  std::function<std::unique_ptr<cf::SoundBackend>()> soundBackend;
  /// Makes the haptics device (the windowed game); empty or nullptr: cf::NullHaptics.
  std::function<std::unique_ptr<cf::Haptics>()> haptics;
  /// Open with the start-up scene (the logo), which loads the game scene behind it.
  bool startWithLogo = false;
  /// The publisher's settings and SDK stand-ins (the analytics log goes to the data directory
  /// of a persistent session).
  Vantora::PublisherRuntimeOptions publisher;
};

/// How one stage attempt ended, as the headless run reports it.
struct StageEnd {
  int stage = 0;  // shown stage number
  bool cleared = false;
  int goalBalls = 0;  // balls counted into the goal cup
  int ballCount = 0;  // balls in play at the end
  double time = 0;    // game seconds
};

class GameSession {
 public:
  /// Builds the world and loads the game scene; throws cf::DataError on a bad scene file.
  explicit GameSession(SessionOptions options, std::unique_ptr<cf::InputSource> input = nullptr);
  ~GameSession();

  cf::World& world() { return world_; }
  cf::KeyValueStore& store() { return *store_; }
  cf::Trace* trace() { return trace_.get(); }
  cf::Input& input() { return *input_; }
  cf::Haptics& haptics() { return *haptics_; }

  /// One frame of `seconds`.
  void step(float seconds = 1.0f / 60.0f);
  /// Stage ends seen so far, oldest first.
  const std::vector<StageEnd>& stageEnds() const { return ends_; }
  /// The stage model of this session's world.
  const StageRun& stage() const { return *run_; }
  /// True while a cleared stage has yet to pay out and reach the next stage and its save.
  bool payoutPending() const;
  /// Writes the store on a clean exit.
  void shutdown();
  /// False when the trace file could not be opened or a write to it failed (a full disk);
  /// flushes it first.
  bool traceWritten();

  /// The assets folder: `hint` when given, else $CUPFALL_ASSETS, else the first holding the
  /// game scene of: next to the executable (a build folder in the source tree, or
  /// <prefix>/share/cupfall/assets beside <prefix>/bin), the source tree it was built from,
  /// and upward from the current directory. Throws cf::DataError naming where it looked.
  static std::filesystem::path findAssets(const std::filesystem::path& hint = {});
  /// The game scene: `hint` when given, else scenes/game.json of findAssets(`assets`).
  static std::filesystem::path findScene(const std::filesystem::path& hint = {},
                                         const std::filesystem::path& assets = {});

 private:
  void watchStageEnds();

  SessionOptions options_;
  cf::World world_;
  StageRun* run_ = nullptr;  // a service of the world, so it outlives every scene in it
  std::unique_ptr<cf::KeyValueStore> store_;
  cf::OutputFileStream traceFile_;
  std::unique_ptr<cf::Trace> trace_;
  std::unique_ptr<cf::Haptics> haptics_;
  cf::Input* input_ = nullptr;
  std::vector<StageEnd> ends_;
  cf::Subscription ended_;
  bool shutDown_ = false;
};

}  // namespace cupfall
