#pragma once
// Vector pictures (SVG) rasterised with librsvg, so icons stay crisp at the size they are
// shown.

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

/// An RGBA picture, rows from the top, straight (not premultiplied) alpha.
struct RasterPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

/// Renders the SVG file at `path` so that its longer side is `longSide` pixels, keeping its
/// aspect ratio; false with the reason in `error`.
bool rasterizeSvg(const std::string& path, int longSide, RasterPicture& out, std::string* error);

/// The raster size for a picture shown at most `pixels` wide or high: the next power of two,
/// kept within 16..1024, so that a window resize reuses rasters of nearby sizes.
int rasterSizeFor(float pixels);

}  // namespace cf
