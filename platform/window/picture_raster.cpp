/*
 * Turns an SVG file into RGBA8 pixels with straight alpha, rows from the top. The file is read
 * into memory and parsed by librsvg, its aspect ratio fixes the raster's size, cairo draws it, and
 * the premultiplied result is converted into the caller's picture. Each failing step returns
 * through one helper that fills in the reason. A separate helper rounds a wanted size in pixels up
 * to a power of two within fixed bounds.
 */
#include "platform/window/picture_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/checked_file.h"

namespace cf {
namespace {

// The most bytes read of one picture file: the game's are under 10 kB.
constexpr std::size_t kMaxPictureFileBytes = 8u << 20;

struct HandleDeleter {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct ObjectDeleter {
  void operator()(void* o) const { g_object_unref(o); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Takes ownership of `gerror` and frees it once its message is copied, so callers must not touch
// it afterwards. The constant false lets a caller report and leave in one statement.
bool fail(std::string* error, std::string why, GError* gerror = nullptr) {
  if (gerror) {
    why += std::string(": ") + gerror->message;
    g_error_free(gerror);
  }
  if (error) *error = std::move(why);
  return false;
}

// The picture's own width over height; 1 when it states no size.
double aspectOf(RsvgHandle* handle) {
  gdouble w = 0, h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0) return w / h;
  // With no usable size in pixels, the proportions come from the logical rectangle of the whole
  // document (null element id).
  RsvgRectangle ink{}, logical{};
  if (rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr) &&
      logical.width > 0 && logical.height > 0) {
    return logical.width / logical.height;
  }
  return 1;
}

// Cairo stores premultiplied ARGB in native-endian 32-bit words.
void toStraightRgba(cairo_surface_t* surface, RasterPicture& out) {
  // Rows are stepped by cairo's stride, which may be larger than width * 4.
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < out.width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      // Undoes the premultiplication, with a / 2 added to round to nearest: c = 64 at a = 128
      // gives (16320 + 64) / 128 = 128. Zero alpha yields 0 instead of dividing by zero, and min
      // keeps a channel above its alpha from wrapping.
      auto unmultiply = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(
            a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      std::uint8_t* o = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
      o[0] = unmultiply((p >> 16) & 0xFF);
      o[1] = unmultiply((p >> 8) & 0xFF);
      o[2] = unmultiply(p & 0xFF);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
}

}  // namespace

bool rasterizeSvg(const std::string& path, int longSide, RasterPicture& out, std::string* error) {
  FileRead read = readWholeFile(path, kMaxPictureFileBytes);
  if (!read.ok()) return fail(error, "cannot read picture " + read.message(path));
  GError* gerror = nullptr;
  // The stream borrows the bytes without copying (null destroy notify), so `read` must outlive it.
  std::unique_ptr<GInputStream, ObjectDeleter> stream(g_memory_input_stream_new_from_data(
      read.bytes.data(), static_cast<gssize>(read.bytes.size()), nullptr));
  // The file stays the base of what the picture refers to, as if rsvg had opened it.
  std::unique_ptr<GFile, ObjectDeleter> base(g_file_new_for_path(path.c_str()));
  std::unique_ptr<RsvgHandle, HandleDeleter> handle(rsvg_handle_new_from_stream_sync(
      stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, &gerror));
  if (!handle) return fail(error, "cannot read picture " + path, gerror);
  const double aspect = aspectOf(handle.get());
  // The longer side gets `longSide`: at 256, aspect 2 gives 256 x 128 and aspect 0.5 gives 128 x
  // 256. The shorter side stays at least 1 for very thin pictures.
  out.width =
      aspect >= 1 ? longSide : std::max(1, static_cast<int>(std::lround(longSide * aspect)));
  out.height =
      aspect >= 1 ? std::max(1, static_cast<int>(std::lround(longSide / aspect))) : longSide;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, out.height));
  // Cairo reports a failed creation through the surface's status, not a null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(error, "cannot make a " + std::to_string(out.width) + " x " +
                           std::to_string(out.height) + " raster");
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
  const RsvgRectangle viewport{0, 0, static_cast<double>(out.width),
                               static_cast<double>(out.height)};
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &gerror))
    return fail(error, "cannot draw picture " + path, gerror);
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(surface.get());
  toStraightRgba(surface.get(), out);
  return true;
}

// Doubles from 16 until `pixels` is covered, stopping at 1024: 100 gives 128, 128 stays 128, 3000
// gives 1024.
int rasterSizeFor(float pixels) {
  int size = 16;
  while (size < 1024 && static_cast<float>(size) < pixels)
    size *= 2;
  return size;
}

}  // namespace cf
