// The golden trace: a fixed seed and pointer script give one trace, byte for byte, whose hash
// is pinned in data/golden_trace.txt. A change of the game's behaviour changes it; when that is
// meant, regenerate the pin on purpose:
//
//   CUPFALL_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenTrace
//
// and say in the commit why the trace changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game/game_driver.h"
#include "app/game/pointer_script.h"

namespace cupfall::testing {
namespace {

const std::string kData = std::string(CUPFALL_SOURCE_DIR) + "/tests/game/data";
const std::string kPinFile = kData + "/golden_trace.txt";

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

/// The first stage from a first launch: seed 3, the scripted pour, the fail and its retry
/// screen, and on into the next attempt.
std::string goldenTrace() {
  SessionOptions o;
  o.persistent = false;
  o.seed = 3;
  o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  o.publisher.settings.developmentReportUrl.clear();
  o.publisher.analyticsCheckSeconds = 0;
  o.physics = cf::SolverKind::Ode;
  o.publisher.headless = true;
  GameDriver driver(o, cf::ScriptedInput::Clock::RealTime);
  loadPointerScript(kData + "/first_stage.script", driver.pointer());
  driver.seconds(14);
  std::string text;
  for (const std::string& line : driver.session().trace()->lines())
    text += line + "\n";
  return text;
}

TEST(GoldenTrace, TheSeedAndScriptGiveThePinnedTrace) {
  std::string trace = goldenTrace();
  std::string hash = hashOf(trace);
  if (std::getenv("CUPFALL_UPDATE_GOLDEN")) {
    std::ofstream(kPinFile) << hash << "\n";
    GTEST_SKIP() << "pinned the golden trace " << hash;
  }
  std::ifstream in(kPinFile);
  std::string pinned;
  in >> pinned;
  if (hash != pinned) std::ofstream("golden_trace.actual.jsonl") << trace;
  EXPECT_EQ(hash, pinned)
      << "the golden trace changed (this run's trace: golden_trace.actual.jsonl in the test's "
         "folder). If the change of behaviour is meant, pin it again with "
         "CUPFALL_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenTrace";
  EXPECT_NE(trace.find("\"event\":\"fail_screen\""), std::string::npos)
      << "the scripted pour no longer ends in the fail the trace was made for";
}

}  // namespace
}  // namespace cupfall::testing
