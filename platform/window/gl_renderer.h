#pragma once
// Draws gathered frames with OpenGL ES 3.0 (or GL 3.3 core): instanced meshes, trail ribbons,
// label glyphs, textured world quads and the screen-space UI. Needs a current context.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render_frame.h"
#include "platform/window/window.h"

namespace cf {

/// What the last frame cost the GPU side.
struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int instances = 0;
  /// Draw calls of instanced meshes alone (all balls share one).
  int meshDrawCalls = 0;
};

/// A screen-space vertex in pixels (origin bottom left, y up); uv with v down the texture.
struct UiVertex {
  Vec2 position;
  Vec2 uv;
  Color color;
};

/// A range of indices drawn with one texture.
struct TexturedRange {
  int texture = 0;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Compiles the shaders and uploads the primitive meshes; false with the reason in `error`.
  bool init(GlApi api, std::string* error);

  /// Uploads an RGBA8 picture (rows from the top) and returns its handle (never 0).
  int createTexture(int width, int height, const std::uint8_t* rgba, bool mipmaps);
  /// A 1 x 1 white texture, for plain rectangles.
  int whiteTexture() const { return white_; }

  /// Clears the viewport of `size` pixels to `clear` and resets the frame's stats.
  void beginFrame(Vec2 size, Color clear);
  /// The 3D part: opaque batches, blended batches, trails, then label glyphs from
  /// `glyphTexture`.
  void drawScene(const RenderFrame& frame, int glyphTexture);
  /// Textured quads in the world (pictures), blended over the scene, drawn in range order.
  void drawWorldQuads(const RenderFrame& frame, const std::vector<GlyphVertex>& vertices,
                      const std::vector<std::uint32_t>& indices,
                      const std::vector<TexturedRange>& ranges);
  /// The UI over everything, in pixels of a screen of `size`.
  void drawUi(Vec2 size, const std::vector<UiVertex>& vertices,
              const std::vector<std::uint32_t>& indices, const std::vector<TexturedRange>& ranges);
  /// The framebuffer's pixels, RGBA rows from the top; call before the swap.
  std::vector<std::uint8_t> readPixels(int width, int height) const;

  /// Waits until every command sent so far has run.
  void finish();

  const RenderStats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
  int white_ = 0;
};

}  // namespace cf
