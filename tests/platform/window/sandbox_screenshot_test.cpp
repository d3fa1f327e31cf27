// The sandbox writes a screenshot of a real frame: balls, boxes, labels and widgets.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window/screenshot.h"

namespace cf {
namespace {

TEST(SandboxScreenshot, ShowsTheScene) {
  const std::string out = std::string(CUPFALL_TEST_OUTPUT_DIR) + "/sandbox_screenshot.png";
  std::remove(out.c_str());
  const std::string command = std::string("\"") + CUPFALL_SANDBOX_EXE + "\" --screenshot \"" + out +
                              "\" --at 1.5 --fixed-step 0.0166667 --require-x11";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
  std::string error;
  ASSERT_TRUE(readPng(out, w, h, px, &error)) << error;
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  PictureVariety v = measureVariety(w, h, px);
  EXPECT_GT(v.distinctColors, 200);        // shading, trails, text edges
  EXPECT_GT(v.shareNotBackground, 0.08f);  // not a cleared screen

  int orange = 0, white = 0, dark = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    int r = px[i], g = px[i + 1], b = px[i + 2];
    orange += r > 200 && g > 80 && g < 190 && b < 100;  // lit balls
    white += r > 235 && g > 235 && b > 235;             // boxes and texts
    dark += r < 80 && g < 100 && b > 90 && b < 150;     // the button
  }
  EXPECT_GT(orange, 2000);
  EXPECT_GT(white, 5000);
  EXPECT_GT(dark, 3000);
}

}  // namespace
}  // namespace cf
