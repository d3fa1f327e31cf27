// PNG files and the variety measure the screenshot checks rely on.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>

#include "platform/window/screenshot.h"

namespace cf {
namespace {

TEST(Screenshot, PngRoundTripIsOpaque) {
  const int w = 3, h = 2;
  // Top row red, green, blue; bottom row half-transparent grey (blending leaves such alpha).
  std::vector<std::uint8_t> px = {255, 0,   0,   255, 0,   255, 0,   255, 0,   0,   255, 255,
                                  128, 128, 128, 40,  128, 128, 128, 40,  128, 128, 128, 40};
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-roundtrip.png";
  std::string error;
  ASSERT_TRUE(writePng(path, w, h, px, &error)) << error;
  int rw = 0, rh = 0;
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(readPng(path, rw, rh, back, &error)) << error;
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    EXPECT_EQ(back[i], px[i]);
    EXPECT_EQ(back[i + 1], px[i + 1]);
    EXPECT_EQ(back[i + 2], px[i + 2]);
    EXPECT_EQ(back[i + 3], 255);
  }
  std::remove(path.c_str());
  EXPECT_FALSE(writePng(path, 0, 0, {}, &error));
  EXPECT_FALSE(readPng(path, rw, rh, back, &error));
}

TEST(Screenshot, VarietyTellsAUniformFrameFromAScene) {
  const int w = 10, h = 10;
  std::vector<std::uint8_t> flat(w * h * 4, 200);
  PictureVariety v = measureVariety(w, h, flat);
  EXPECT_EQ(v.distinctColors, 1);
  EXPECT_FLOAT_EQ(v.shareNotBackground, 0);
  // Noise in the two lowest bits is not a picture.
  for (std::size_t i = 0; i < flat.size(); i += 7)
    flat[i] ^= 1;
  EXPECT_EQ(measureVariety(w, h, flat).distinctColors, 1);
  // A quarter of the pixels painted.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      flat[(y * w + x) * 4] = 20;
  v = measureVariety(w, h, flat);
  EXPECT_EQ(v.distinctColors, 2);
  EXPECT_FLOAT_EQ(v.shareNotBackground, 0.25f);
}

}  // namespace
}  // namespace cf
