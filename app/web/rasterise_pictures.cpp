// cupfall_rasterise_pictures: rasterises the game's vector pictures and the page's icon for the
// browser build, which has no SVG renderer of its own.
//   cupfall_rasterise_pictures ASSETS ICON.svg OUT
// writes OUT/pictures/<name>.png for every ASSETS/<name>.svg (512 pixels on the longer side)
// and OUT/icons/icon-192.png and icon-512.png from ICON.svg.

#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/window/picture_raster.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPicturePixels = 512;

bool writePicture(const fs::path& svg, int pixels, const fs::path& png) {
  cf::RasterPicture raster;
  std::string error;
  if (!cf::rasterizeSvg(svg.string(), pixels, raster, &error)) {
    std::fprintf(stderr, "cupfall_rasterise_pictures: %s: %s\n", svg.c_str(), error.c_str());
    return false;
  }
  fs::create_directories(png.parent_path());
  if (!stbi_write_png(png.c_str(), raster.width, raster.height, 4, raster.rgba.data(),
                      raster.width * 4)) {
    std::fprintf(stderr, "cupfall_rasterise_pictures: cannot write %s\n", png.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "usage: cupfall_rasterise_pictures ASSETS ICON.svg OUT\n"
        "Writes OUT/pictures/<name>.png for every ASSETS/<name>.svg (%d pixels on the longer\n"
        "side) and OUT/icons/icon-192.png and icon-512.png from ICON.svg, for the browser build.\n",
        kPicturePixels);
    return argc == 2 ? 0 : 2;
  }
  const fs::path assets = argv[1], icon = argv[2], out = argv[3];
  int written = 0;
  for (const auto& entry : fs::recursive_directory_iterator(assets)) {
    if (entry.path().extension() != ".svg") continue;
    fs::path name = fs::relative(entry.path(), assets).replace_extension(".png");
    if (!writePicture(entry.path(), kPicturePixels, out / "pictures" / name)) return 1;
    ++written;
  }
  for (int size : {192, 512}) {
    if (!writePicture(icon, size, out / "icons" / ("icon-" + std::to_string(size) + ".png")))
      return 1;
  }
  std::printf("cupfall_rasterise_pictures: %d pictures and 2 icons in %s\n", written, out.c_str());
  return 0;
}
