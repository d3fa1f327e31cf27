// Every picture in assets/ui rasterised by the real library, at the sizes icons are shown.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/window/picture_raster.h"

namespace cf {
namespace {

// Share of pixels that are at least a quarter opaque.
float coverage(const RasterPicture& p) {
  int solid = 0;
  for (std::size_t i = 3; i < p.rgba.size(); i += 4)
    solid += p.rgba[i] >= 64;
  return static_cast<float>(solid) / static_cast<float>(p.width * p.height);
}

TEST(PictureRaster, EveryIconDrawsAtSmallAndLargeSizes) {
  int pictures = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(CUPFALL_SOURCE_DIR) + "/assets/ui")) {
    if (entry.path().extension() != ".svg") continue;
    ++pictures;
    SCOPED_TRACE(entry.path().filename().string());
    RasterPicture small, large;
    std::string error;
    ASSERT_TRUE(rasterizeSvg(entry.path().string(), 32, small, &error)) << error;
    ASSERT_TRUE(rasterizeSvg(entry.path().string(), 512, large, &error)) << error;
    EXPECT_EQ(std::max(small.width, small.height), 32);
    EXPECT_EQ(std::max(large.width, large.height), 512);
    // The same drawing at both sizes: the covered share agrees, and something is drawn.
    EXPECT_GT(coverage(large), 0.05f);
    EXPECT_NEAR(coverage(small), coverage(large), 0.08f);
    EXPECT_NEAR(static_cast<float>(small.width) / small.height,
                static_cast<float>(large.width) / large.height, 0.1f);
  }
  EXPECT_GE(pictures, 9) << "coin, menu, restart, toggles, hand, tap ring, relay guide, flag";
}

TEST(PictureRaster, StraightAlphaAtSoftEdges) {
  // A half-transparent white square: premultiplied storage must come back as white.
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-half.svg";
  std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                         "<rect width='8' height='8' fill='#FFFFFF' fill-opacity='0.5'/></svg>";
  RasterPicture p;
  std::string error;
  ASSERT_TRUE(rasterizeSvg(path, 16, p, &error)) << error;
  EXPECT_NEAR(p.rgba[3], 128, 2);
  EXPECT_GE(p.rgba[0], 253);
  std::filesystem::remove(path);
}

TEST(PictureRaster, ABrokenFileFailsNamingIt) {
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-broken.svg";
  std::ofstream(path) << "<svg this is not";
  RasterPicture p;
  std::string error;
  EXPECT_FALSE(rasterizeSvg(path, 64, p, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  std::filesystem::remove(path);
}

TEST(PictureRaster, RasterSizesArePowersOfTwoWithinBounds) {
  const std::pair<float, int> cases[] = {{0, 16}, {16, 16}, {17, 32}, {100, 128}, {5000, 1024}};
  for (auto [pixels, size] : cases)
    EXPECT_EQ(rasterSizeFor(pixels), size) << pixels;
}

}  // namespace
}  // namespace cf
