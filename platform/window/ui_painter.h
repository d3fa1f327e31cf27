#pragma once
// Turns the UI's draw list into textured triangles in screen pixels: pictures, plain
// rectangles (with linear and radial fills, rounded corners and a soft shadow) and texts laid
// out in their rectangles.

#include <functional>
#include <string>
#include <vector>

#include "platform/render/text_layout.h"
#include "platform/ui/canvas.h"
#include "platform/window/gl_renderer.h"

namespace cf {

struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  /// Consecutive items with the same texture share a range (one draw call).
  std::vector<TexturedRange> ranges;
  void clear();
};

struct UiPaintContext {
  const Font* font = nullptr;
  const Font* boldFont = nullptr;  // falls back to `font`
  int fontTexture = 0;
  int boldFontTexture = 0;
  int whiteTexture = 0;
  /// The texture of a picture by resource name, rasterised for `pixels` (the longer side it is
  /// shown at); 0 when the picture cannot be drawn (the rectangle is then left out).
  std::function<int(const std::string& name, float pixels)> pictureTexture;
};

/// Appends the triangles of `items`, in order, to `out`.
void paintUi(const std::vector<UiDrawItem>& items, const UiPaintContext& context, UiMesh& out);

/// The outline of a radial fill in the unit square (centre 0.5, 0.5): the centre followed by
/// the boundary points of the swept part, in sweep order. `origin` 0 bottom, 1 right, 2 top,
/// 3 left.
void radialFillOutline(float amount, int origin, bool clockwise, std::vector<Vec2>& out);

}  // namespace cf
