// Saved state survives a kill right after the next-stage save, and a headless run through the
// executable's session is the same, trace and all, for the same seed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game/autoplay.h"
#include "tests/game/game_fixture.h"

namespace cupfall::testing {
namespace {

// The process id in the name keeps test runs going on at the same time apart, and leftovers under
// the same name are removed first, so the directory starts empty.
std::filesystem::path freshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("cupfall-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

SessionOptions onDisk(const std::filesystem::path& dir) {
  SessionOptions o;
  o.dataDir = dir;
  o.publisher.accessReport = false;
  o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  return o;
}

using SavedStateKill = GameFixture;

TEST_F(SavedStateKill, NextStageSaveSurvivesAKillAtOnce) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser build has no processes to kill";
#endif
  auto dir = freshDir("kill");
  // The child plays and dies; the parent only waits and then reads what reached the disk, so
  // nothing held in the child's memory can satisfy the checks.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SessionOptions o = onDisk(dir);
    // ClearZero already at 111 marks this as a later launch. One advance should then turn level 6
    // into 7 and 40 coins into 41.
    o.beforeLoad = [](cf::KeyValueStore& s) {
      s.setInt("BallStageLevel", 6);
      s.setInt("ClearZero", 111);
      s.setInt("CoinCount", 40);
    };
    drive(o);
    session->step();
    clearAndAdvance();            // one coin at 50 arrivals
    ::kill(::getpid(), SIGKILL);  // no clean exit, no destructor
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  cf::KeyValueStore store(dir / "prefs.json");
  EXPECT_EQ(store.getInt("BallStageLevel", -1), 7);
  EXPECT_EQ(store.getInt("CoinCount", -1), 41);
  EXPECT_EQ(store.getInt("ClearZero", -1), 111);
  std::filesystem::remove_all(dir);
}

// The one seed feeds both the session and the autoplay input, and the fixed 2400 steps make every
// run equally long.
std::string runAutoplay(const std::filesystem::path& dir, std::uint64_t seed) {
  SessionOptions o = onDisk(dir);
  o.seed = seed;
  o.keepTrace = true;
  GameSession session(o, std::make_unique<AutoplayInput>(seed));
  for (int f = 0; f < 60 * 40; ++f)
    session.step();
  session.shutdown();
  std::string all;
  for (const auto& line : session.trace()->lines())
    all += line + "\n";
  return all;
}

TEST(SavedState, SameSeedAndStateGiveTheSameTrace) {
  // Separate directories keep the second run from starting on the state the first one saved.
  auto a = freshDir("det-a");
  auto b = freshDir("det-b");
  std::string first = runAutoplay(a, 11);
  std::string second = runAutoplay(b, 11);
  EXPECT_FALSE(first.empty());
  // Two runs that never finished a stage could match too, so the trace must hold a stage end.
  EXPECT_NE(first.find("stage_end"), std::string::npos);
  EXPECT_EQ(first, second);
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
}

}  // namespace
}  // namespace cupfall::testing
