// Golden screenshots: the game through the real window path (a real X11 window on a virtual
// display, Mesa's software renderer), at a fixed step and seed, compared with the pictures in
// tests/game_window/golden with a tolerance. A rendering regression changes them and fails.
//
// Regenerate them on purpose (after a change to the look meant to show):
//   CUPFALL_UPDATE_GOLDEN=1 ctest --test-dir build -R game_window_tests
// (or scripts/update-golden-screenshots), then look at every picture before committing.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/screenshot.h"

namespace cf {
namespace {

const std::string kGoldenDir = std::string(CUPFALL_SOURCE_DIR) + "/tests/game_window/golden";
const std::string kOutDir = std::string(CUPFALL_TEST_OUTPUT_DIR) + "/golden";

struct Shot {
  const char* name;
  double at;  // seconds since start
};

/// One run of the game: its options and the pictures it takes.
struct GameRun {
  const char* label;
  std::string options;
  std::vector<Shot> shots;
};

// Seed 5 plays the first stage (its goal cup counting at 13.56 s) and clears it: the clear
// screen from 16.7 s, the ranking board's announcement and the reward choice (the gauge
// swinging, the cross-promotion clip) from 19.3 s, the next button from 20.3 s; the colour
// lesson stands the game still from 3.4 s to 4.4 s of real time.
std::vector<GameRun> runs() {
  const std::string script =
      std::string(CUPFALL_SOURCE_DIR) + "/tests/game_window/data/open_settings.script";
  const std::string failScript =
      std::string(CUPFALL_SOURCE_DIR) + "/tests/game_window/data/fail_first_stage.script";
  return {
      {"a stage from start to clear",
       "--autoplay --seed 5 --size 270x480",
       {{"first-frame", 0.1}, {"colour-lesson", 4.0}, {"goal-counting", 13.56}, {"clear", 20.0}}},
      // The scripted taps lose the first stage: its fail screen is up from about 13 s.
      {"a stage failed by hand",
       "--seed 5 --size 270x480 --script \"" + failScript + "\"",
       {{"fail", 14.0}}},
      // Seed 1's balls are in view at 9 s, their colour settled since 5.9 s.
      {"a stage in play", "--autoplay --seed 1 --size 270x480", {{"stage-in-play", 9.0}}},
      {"settings opened by a tap",
       "--seed 5 --size 270x480 --script \"" + script + "\"",
       {{"settings-open", 1.0}}},
      {"a landscape window", "--autoplay --seed 1 --size 480x270", {{"landscape", 9.0}}},
  };
}

/// Runs the game and returns everything it printed.
std::string play(const GameRun& run, const std::string& dataDir, int& exitCode) {
  std::string command = std::string("\"") + CUPFALL_GAME_EXE + "\" " + run.options +
                        " --data-dir \"" + dataDir + "\" --scene \"" + CUPFALL_SOURCE_DIR +
                        "/assets/scenes/game.json\" --fixed-step 0.0166667 --require-x11" +
                        " --draw-near-screenshots --no-logo";
  for (const Shot& s : run.shots)
    command += " --screenshot \"" + kOutDir + "/" + s.name + ".png\" --at " + std::to_string(s.at);
  command += " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot start " + command;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe))
    output += buffer.data();
  exitCode = pclose(pipe);
  return output;
}

struct Difference {
  float shareOff = 0;  // pixels with a channel more than the tolerance off
  int worst = 0;       // largest channel difference
};

Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  constexpr int kTolerance = 40;  // a ball a pixel off, an edge sample flipped
  Difference d;
  int off = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    int pixelWorst = 0;
    for (int c = 0; c < 3; ++c)
      pixelWorst = std::max(pixelWorst, std::abs(a[i + c] - b[i + c]));
    off += pixelWorst > kTolerance;
    d.worst = std::max(d.worst, pixelWorst);
  }
  d.shareOff = static_cast<float>(off) / static_cast<float>(a.size() / 4);
  return d;
}

TEST(GoldenScreenshots, MatchTheReferences) {
  const bool update = std::getenv("CUPFALL_UPDATE_GOLDEN") != nullptr;
  std::filesystem::create_directories(kOutDir);
  for (const GameRun& run : runs()) {
    SCOPED_TRACE(run.label);
    const std::string dataDir = kOutDir + "/data";
    std::filesystem::remove_all(dataDir);
    int exitCode = -1;
    const std::string log = play(run, dataDir, exitCode);
    ASSERT_EQ(exitCode, 0) << log;
    EXPECT_EQ(log.find("picture"), std::string::npos) << "no picture may be missing:\n" << log;
    for (const Shot& shot : run.shots) {
      SCOPED_TRACE(shot.name);
      const std::string out = kOutDir + "/" + shot.name + ".png";
      const std::string golden = kGoldenDir + "/" + shot.name + ".png";
      if (update) {
        std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
        continue;
      }
      int w = 0, h = 0, gw = 0, gh = 0;
      std::vector<std::uint8_t> px, ref;
      std::string error;
      ASSERT_TRUE(readPng(out, w, h, px, &error)) << error;
      ASSERT_TRUE(readPng(golden, gw, gh, ref, &error))
          << error << "\n(regenerate with CUPFALL_UPDATE_GOLDEN=1)";
      ASSERT_EQ(w, gw);
      ASSERT_EQ(h, gh);
      Difference d = compare(px, ref);
      EXPECT_LT(d.shareOff, 0.01f)
          << out << " differs from " << golden << " in " << d.shareOff * 100
          << "% of its pixels (worst " << d.worst << ")";
    }
  }
}

}  // namespace
}  // namespace cf
