#pragma once
// Draws gathered frames with OpenGL ES 3.0 (or GL 3.3 core): a background gradient, instanced
// meshes (balls as ray-cast sphere impostors), trail ribbons, label glyphs, textured world quads
// and the screen-space UI. A frame is drawn offscreen (multisampled where the context offers
// it) and shown by endFrame(). Needs a current context.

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

/// How edges are smoothed.
enum class Antialiasing {
  Multisample,  // several samples a pixel, resolved at the end of the frame
  PostProcess,  // one sample; a pass at the end blends pixels across steep edges
  None,
};

struct GlRendererOptions {
  /// Lit spheres as one camera-facing quad each, ray-cast per pixel; false draws the mesh.
  bool sphereImpostors = true;
  /// Samples a pixel; kept within what the context offers. 1 or less: no multisampling.
  int samples = 4;
  /// Without multisampling, smooth edges in a pass after the frame.
  bool smoothEdges = true;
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
  bool init(GlApi api, const GlRendererOptions& options, std::string* error);
  /// What smooths edges on this context (known after init).
  Antialiasing antialiasing() const;

  /// Uploads an RGBA8 picture (rows from the top) and returns its handle (never 0).
  int createTexture(int width, int height, const std::uint8_t* rgba, bool mipmaps);
  /// A 1 x 1 white texture, for plain rectangles.
  int whiteTexture() const { return white_; }

  /// Starts drawing offscreen at `size` pixels, cleared to `clear`; resets the frame's stats.
  void beginFrame(Vec2 size, Color clear);
  /// Fills the screen with a vertical gradient from `top` to `bottom`; `aspect` = width / height.
  void drawBackground(Color top, Color bottom, float aspect);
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
  /// Resolves the offscreen frame and draws it to the window (smoothing edges if asked);
  /// later drawing (the developer panel) goes straight to the window.
  void endFrame();
  /// The window's pixels, RGBA rows from the top; call after endFrame, before the swap.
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
