#pragma once
// PNG files of rendered frames.

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

/// Writes RGBA pixels (rows from the top) as an opaque RGB PNG; false with the reason.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error = nullptr);

/// Reads a PNG as RGBA rows from the top; false with the reason.
bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba,
             std::string* error = nullptr);

/// How much a picture varies: the number of distinct colours (after dropping the two lowest
/// bits of each channel, so noise does not count) and the share of pixels that differ from
/// the most common colour.
struct PictureVariety {
  int distinctColors = 0;
  float shareNotBackground = 0;
};
PictureVariety measureVariety(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace cf
