// The golden trace: a fixed seed and pointer script give one trace, byte for byte, whose hash
// is pinned for each physics solver in data/golden_trace.<solver>.txt (the session's solver:
// the default, or $CUPFALL_PHYSICS in the second run of these tests). A change of the game's
// behaviour changes it; when that is meant, regenerate the pins on purpose with
// scripts/update-pins (or CUPFALL_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenTrace) and say
// in the commit why the trace changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game/game_driver.h"
#include "app/game/pointer_script.h"
#include "platform/physics/physics_world.h"

namespace cupfall::testing {
namespace {

const std::string kData = std::string(CUPFALL_SOURCE_DIR) + "/tests/game/data";

/// The file holding the pinned hash of the trace on `solver`.
std::string pinFile(const std::string& solver) {
  return kData + "/golden_trace." + solver + ".txt";
}

/// FNV-1a, 64 bits, as 16 hex digits.
std::string hashOf(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

struct GoldenRun {
  std::string solver;  // the physics solver that ran
  std::string trace;
};

/// The first stage from a first launch: seed 3, the scripted pour, the fail and its retry
/// screen, and on into the next attempt.
GoldenRun goldenRun() {
  SessionOptions o;
  o.persistent = false;
  o.seed = 3;
  o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  o.publisher.settings.developmentReportUrl.clear();
  o.publisher.analyticsCheckSeconds = 0;
  o.publisher.headless = true;
  GameDriver driver(o, cf::ScriptedInput::Clock::RealTime);
  loadPointerScript(kData + "/first_stage.script", driver.pointer());
  driver.seconds(14);
  GoldenRun run{driver.session().world().system<cf::PhysicsWorld>()->solverName(), ""};
  for (const std::string& line : driver.session().trace()->lines())
    run.trace += line + "\n";
  return run;
}

TEST(GoldenTrace, TheSeedAndScriptGiveThePinnedTrace) {
  const GoldenRun run = goldenRun();
  const std::string hash = hashOf(run.trace);
  const std::string pin = pinFile(run.solver);
  if (std::getenv("CUPFALL_UPDATE_GOLDEN")) {
    std::ofstream(pin) << hash << "\n";
    GTEST_SKIP() << "pinned the golden trace on " << run.solver << ": " << hash;
  }
  std::ifstream in(pin);
  std::string pinned;
  in >> pinned;
  const std::string actual = "golden_trace." + run.solver + ".actual.jsonl";
  if (hash != pinned) std::ofstream(actual) << run.trace;
  EXPECT_EQ(hash, pinned) << "the golden trace on " << run.solver
                          << " changed (this run's trace: " << actual
                          << " in the test's folder). If the change of behaviour is meant, pin "
                             "it again with scripts/update-pins";
  EXPECT_NE(run.trace.find("\"event\":\"fail_screen\""), std::string::npos)
      << "the scripted pour no longer ends in the fail the trace was made for";
}

}  // namespace
}  // namespace cupfall::testing
