// Golden screenshots: the game through the real window path (a real X11 window on a virtual
// display, Mesa's software renderer), at a fixed step and seed, compared with the pictures in
// tests/game_window/golden with a tolerance. A rendering regression changes them and fails.
//
// Regenerate them on purpose (after a change to the look or the behaviour meant to show):
//   CUPFALL_UPDATE_GOLDEN=1 ctest --test-dir build -R game_window_tests
// (or scripts/update-pictures, or scripts/update-pins for every pin), then look at every
// picture before committing.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/screenshot.h"

namespace cf {
namespace {

const std::string kGoldenDir = std::string(CUPFALL_SOURCE_DIR) + "/tests/game_window/golden";
const std::string kOutDir = std::string(CUPFALL_TEST_OUTPUT_DIR) + "/golden";

struct Shot {
  const char* name;
  double at;                    // seconds since start, or since `after`
  const char* after = nullptr;  // a trace event: the picture is taken `at` after its first frame
};

/// One run of the game: its options and the pictures it takes.
struct GameRun {
  const char* label;
  std::string options;
  std::vector<Shot> shots;
};

// Seed 5 plays the first stage (its goal cup counting at 13.56 s) and clears it: the ranking
// board's announcement and the reward choice (the gauge swinging, the cross-promotion clip)
// come 2.6 s after the clear screen, the next button 3.8 s after it; the colour lesson stands
// the game still for about a second of real time. Moments tied to an event are found in a
// trace of a first run, so that a change of the physics moves the picture with them.
std::vector<GameRun> runs() {
  const std::string script =
      std::string(CUPFALL_SOURCE_DIR) + "/tests/game_window/data/open_settings.script";
  const std::string failScript =
      std::string(CUPFALL_SOURCE_DIR) + "/tests/game_window/data/fail_first_stage.script";
  const std::string elements =
      std::string(CUPFALL_SOURCE_DIR) + "/tests/game/data/course-elements/stages.json";
  return {
      {"a stage from start to clear",
       "--autoplay --seed 5 --size 270x480",
       {{"first-frame", 0.1},
        {"colour-lesson", 0.5, "colour_hint"},
        {"goal-counting", 13.56},
        {"clear", 3.1, "clear_screen"}}},
      // The scripted taps lose the first stage; the retry button comes 1 s after the fail screen.
      {"a stage failed by hand",
       "--seed 5 --size 270x480 --script \"" + failScript + "\"",
       {{"fail", 1.3, "fail_screen"}}},
      // Seed 1's balls are in view at 9 s, their colour settled since 5.9 s.
      {"a stage in play", "--autoplay --seed 1 --size 270x480", {{"stage-in-play", 9.0}}},
      {"settings opened by a tap",
       "--seed 5 --size 270x480 --script \"" + script + "\"",
       {{"settings-open", 1.0}}},
      {"a landscape window", "--autoplay --seed 1 --size 480x270", {{"landscape", 9.0}}},
      // Seed 1's first balls lie on the course elements' count wall at 4.5 s, its number
      // counting down.
      {"a count wall",
       "--autoplay --seed 1 --size 270x480 --course \"" + elements + "\"",
       {{"count-wall", 4.5}}},
  };
}

/// Runs the game with `extra` options and returns everything it printed.
std::string play(const GameRun& run, const std::string& dataDir, const std::string& extra,
                 int& exitCode) {
  std::filesystem::remove_all(dataDir);
  std::string command = std::string("\"") + CUPFALL_GAME_EXE + "\" " + run.options +
                        " --data-dir \"" + dataDir + "\" --scene \"" + CUPFALL_SOURCE_DIR +
                        "/assets/scenes/game.json\" --fixed-step 0.0166667 --require-x11" +
                        " --draw-near-screenshots --no-logo" + extra + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot start " + command;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe))
    output += buffer.data();
  exitCode = pclose(pipe);
  return output;
}

/// The window's clock (frame / 60 at the fixed step) at the first `event` of a trace, or -1.
double firstEventAt(const std::string& tracePath, const std::string& event) {
  std::ifstream in(tracePath);
  const std::string tag = "\"event\":\"" + event + "\"";
  for (std::string line; std::getline(in, line);) {
    if (line.find(tag) == std::string::npos) continue;
    const std::size_t at = line.find("\"frame\":");
    if (at != std::string::npos) return std::stoi(line.substr(at + 8)) / 60.0;
  }
  return -1;
}

/// The seconds since start of each shot of `run`; a first run with a trace finds the events.
std::vector<double> shotTimes(const GameRun& run, const std::string& dataDir, std::string& log) {
  std::vector<double> times;
  bool traced = false;
  const std::string tracePath = kOutDir + "/trace.jsonl";
  for (const Shot& s : run.shots) {
    if (!s.after) {
      times.push_back(s.at);
      continue;
    }
    if (!traced) {
      int exitCode = -1;
      log =
          play(run, dataDir,
               " --trace \"" + tracePath + "\" --screenshot \"" + kOutDir + "/traced.png\" --at 40",
               exitCode);
      traced = true;
      if (exitCode != 0) return {};
    }
    const double at = firstEventAt(tracePath, s.after);
    if (at < 0) return {};
    times.push_back(at + s.at);
  }
  return times;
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
    std::string traceLog;
    const std::vector<double> times = shotTimes(run, dataDir, traceLog);
    ASSERT_EQ(times.size(), run.shots.size()) << "an event the pictures wait for never came:\n"
                                              << traceLog;
    std::string shots;
    for (std::size_t i = 0; i < times.size(); ++i)
      shots += " --screenshot \"" + kOutDir + "/" + run.shots[i].name + ".png\" --at " +
               std::to_string(times[i]);
    int exitCode = -1;
    const std::string log = play(run, dataDir, shots, exitCode);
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
