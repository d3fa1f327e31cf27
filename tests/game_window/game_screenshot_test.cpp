// The game in a real X11 window: a frame of the first stage in play shows the caption, the
// course, falling balls, the goal cup and its bar.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/window/screenshot.h"

namespace cf {
namespace {

struct Counts {
  int balls = 0;   // balls of either colour
  int yellow = 0;  // the goal cup and the fill bar
  int white = 0;   // the caption and the counter
};

Counts countColours(const std::vector<std::uint8_t>& px) {
  Counts c;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    int r = px[i], g = px[i + 1], b = px[i + 2];
    const bool blue = b > 200 && r < 140 && g < 150;
    const bool orange = r > 200 && g > 80 && g < 150 && b < 90;
    c.balls += blue || orange;
    c.yellow += r > 190 && g > 160 && b < 110;
    c.white += r > 235 && g > 235 && b > 235;
  }
  return c;
}

TEST(GameScreenshot, FirstStageInPlayShowsCourseBallsAndGoal) {
  const std::string dir = std::string(CUPFALL_TEST_OUTPUT_DIR);
  const std::string out = dir + "/game_in_play.png";
  std::filesystem::remove_all(dir + "/game-data");
  std::remove(out.c_str());
  const std::string command =
      std::string("\"") + CUPFALL_GAME_EXE + "\" --autoplay --seed 1" + " --data-dir \"" + dir +
      "/game-data\" --scene \"" + CUPFALL_SOURCE_DIR + "/assets/scenes/game.json\"" +
      " --screenshot \"" + out + "\" --at 11 --fixed-step 0.0166667 --require-x11" +
      " --draw-near-screenshots --no-logo";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
  std::string error;
  ASSERT_TRUE(readPng(out, w, h, px, &error)) << error;
  PictureVariety v = measureVariety(w, h, px);
  EXPECT_GT(v.distinctColors, 200);
  EXPECT_GT(v.shareNotBackground, 0.15f);
  Counts c = countColours(px);
  EXPECT_GT(c.balls, 1500) << "falling balls";
  EXPECT_GT(c.yellow, 5000) << "the goal cup and its bar";
  EXPECT_GT(c.white, 1200) << "the caption and counter";
}

}  // namespace
}  // namespace cf
