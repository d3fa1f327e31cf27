// Ten headless launches of the game, one stage each, on one saved state: every clear adds its
// coins and its score to the saved file and moves the saved rank up; a fail changes none.

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/storage/key_value_store.h"

namespace cupfall {
namespace {

namespace fs = std::filesystem;

struct Saved {
  int coins, best, total, rank;
};

Saved readSaved(const fs::path& dir) {
  cf::KeyValueStore store(dir / "prefs.json");  // released before the next launch
  return {store.getInt("CoinCount", 0), store.getInt("BallBestScore", 0),
          store.getInt("BallTotalScore", 0), store.getInt("BallPlayerRank", 0)};
}

/// Plays one stage end headless on `dir`; what it printed.
std::string playOneStage(const fs::path& dir, int& exitCode) {
  std::string command = std::string("\"") + CUPFALL_GAME_EXE +
                        "\" --headless --seed 1 --stages 1 --data-dir \"" + dir.string() +
                        "\" --scene \"" + CUPFALL_SOURCE_DIR + "/assets/scenes/game.json\" 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot start " + command;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe))
    output += buffer;
  exitCode = pclose(pipe);
  return output;
}

TEST(SavedProgress, TenLaunchesGrowTheCoinsAndTheRankingInTheSavedFile) {
  // The process id keeps two runs of this test at the same moment off each other's save.
  fs::path dir =
      fs::path(testing::TempDir()) / ("cupfall-saved-progress-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::regex clearLine(R"(stage \d+: clear, (\d+) balls in the goal)");
  Saved before{0, 0, 0, 16433};
  int clears = 0;
  for (int launch = 1; launch <= 10; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    int exitCode = -1;
    std::string output = playOneStage(dir, exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    Saved now = readSaved(dir);
    std::smatch m;
    if (!std::regex_search(output, m, clearLine)) {
      EXPECT_EQ(now.coins, before.coins) << "a fail pays nothing\n" << output;
      EXPECT_EQ(now.total, before.total) << output;
      continue;
    }
    ++clears;
    int score = std::stoi(m[1]);
    EXPECT_GT(now.coins, before.coins) << "every clear pays at least a coin\n" << output;
    EXPECT_EQ(now.total, before.total + score) << output;
    EXPECT_EQ(now.best, std::max(before.best, score)) << output;
    EXPECT_LT(now.rank, before.rank) << "every clear climbs at least 3 ranks\n" << output;
    EXPECT_GE(now.rank, 1);
    before = now;
  }
  EXPECT_GE(clears, 5) << "the bot clears most of the first ten stages";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cupfall
