/*
 * Moves frames between RGBA pixel arrays and PNG files through the stb libraries, and measures how
 * varied a picture is. Both PNG functions report failure by returning false and filling the
 * optional error text. Rows run from the top in both directions, so pixels that were read can be
 * written again without flipping.
 */
#include "platform/window/screenshot.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/core/checked_file.h"

namespace cf {

namespace {
// The most bytes read of a PNG file: a screenshot of a large window is a few megabytes.
constexpr std::size_t kMaxPngFileBytes = 256u << 20;
}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    if (error) *error = "no pixels to write";
    return false;
  }
  // Blending leaves partial alpha in the framebuffer; the screen shows it opaque.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i)
    std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
  OutputFile out = OutputFile::open(path, OutputFile::Mode::Truncate);
  // stb hands the encoded bytes to this callback, which returns nothing, so a failed write is
  // looked for in out.problem() afterwards.
  auto writeOut = [](void* file, void* data, int size) {
    static_cast<OutputFile*>(file)->write(data, static_cast<std::size_t>(size));
  };
  bool encoded = out.isOpen() &&
                 stbi_write_png_to_func(writeOut, &out, width, height, 3, rgb.data(), width * 3);
  if (!encoded || !out.problem().empty() || !out.close()) {
    if (error)
      *error = "cannot write " + path + (out.problem().empty() ? "" : ": " + out.problem());
    return false;
  }
  return true;
}

bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba,
             std::string* error) {
  FileRead read = readWholeFile(path, kMaxPngFileBytes);
  if (!read.ok()) {
    if (error) *error = "cannot read " + read.message(path);
    return false;
  }
  int channels = 0;
  // The final 4 makes stb expand grey or RGB files to RGBA, so four bytes per pixel can be copied
  // whatever the file holds.
  unsigned char* data =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(read.bytes.data()),
                            static_cast<int>(read.bytes.size()), &width, &height, &channels, 4);
  if (!data) {
    if (error) *error = "cannot read " + path + ": " + stbi_failure_reason();
    return false;
  }
  rgba.assign(data, data + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(data);
  return true;
}

PictureVariety measureVariety(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::unordered_map<std::uint32_t, int> counts;
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < n; ++i) {
    // Masking with 0xFC merges channel values in groups of four: (255, 128, 3) becomes 252, 128,
    // 0, packed as 0xFC8000.
    std::uint32_t key =
        (rgba[i * 4] & 0xFCu) << 16 | (rgba[i * 4 + 1] & 0xFCu) << 8 | (rgba[i * 4 + 2] & 0xFCu);
    ++counts[key];
  }
  int most = 0;
  for (const auto& [key, count] : counts)
    most = std::max(most, count);
  PictureVariety v;
  v.distinctColors = static_cast<int>(counts.size());
  // With 75 of 100 pixels in the commonest colour the share is 0.25; an empty picture gives 0
  // instead of dividing by zero.
  v.shareNotBackground = n ? 1.0f - static_cast<float>(most) / static_cast<float>(n) : 0;
  return v;
}

}  // namespace cf
