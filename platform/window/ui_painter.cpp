/*
 * Converts UI draw items into one triangle mesh, keeping their order so that later items cover
 * earlier ones. paintUi sends each item to the image or text painter, and images split further
 * into rounded shapes, radial fans and plain quads. Every shape is bracketed by beginShape and
 * endShape, which keep the texture ranges in step with the index list. Scratch outlines and the
 * text layout are thread-local and reused, so their contents last only until the next item that
 * needs them.
 */
#include "platform/window/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/widgets.h"

namespace cf {

// All three lists must be emptied together, since indices refer to vertices and ranges to indices;
// the vectors keep their capacity for the next frame.
void UiMesh::clear() {
  vertices.clear();
  indices.clear();
  ranges.clear();
}

namespace {

// Starts (or continues) the range of `texture`; returns the index of the first new vertex.
std::uint32_t beginShape(UiMesh& out, int texture) {
  // Only the last range is compared, so a texture that returns after another one gets a new range
  // and the paint order holds. Two quads sharing a texture make one range of 12 indices.
  if (out.ranges.empty() || out.ranges.back().texture != texture) {
    out.ranges.push_back({texture, static_cast<std::uint32_t>(out.indices.size()), 0});
  }
  return static_cast<std::uint32_t>(out.vertices.size());
}

void endShape(UiMesh& out) {
  // The count is taken from the range's start, so it also covers earlier shapes that this one was
  // joined to.
  out.ranges.back().indexCount =
      static_cast<std::uint32_t>(out.indices.size()) - out.ranges.back().firstIndex;
}

// Maps unit-square coordinates onto the item's (possibly rotated) rectangle.
Vec2 onRect(const std::array<Vec2, 4>& c, Vec2 s) {
  return c[0] + (c[1] - c[0]) * s.x + (c[3] - c[0]) * s.y;
}

// Corner points of a rounded rectangle in pixels, counter-clockwise from the bottom left arc.
// `grow` pushes the outline outwards (the shadow's soft edge).
void roundedOutline(const std::array<Vec2, 4>& c, float radiusShare, float grow,
                    std::vector<Vec2>& outline) {
  outline.clear();
  Vec2 xEdge = c[1] - c[0], yEdge = c[3] - c[0];
  const float w = std::hypot(xEdge.x, xEdge.y), h = std::hypot(yEdge.x, yEdge.y);
  // A collapsed rectangle leaves the outline empty, which fillOutline then skips; going on would
  // divide by zero.
  if (w <= 0 || h <= 0) return;
  const Vec2 ux = xEdge * (1 / w), uy = yEdge * (1 / h);
  // The radius is a share of the shorter side, so 0.5 gives fully round ends. For 100 by 40 pixels
  // and a share of 0.25, r is 10 and the first point lies at (0, 10); a grow of 5 moves it to (-5,
  // 10).
  const float r = std::clamp(radiusShare, 0.0f, 0.5f) * std::min(w, h);
  const Vec2 centres[4] = {{r, r}, {w - r, r}, {w - r, h - r}, {r, h - r}};
  constexpr int kArcSteps = 8;
  for (int k = 0; k < 4; ++k) {
    const float start = kPi + static_cast<float>(k) * kPi / 2;  // bottom left arc starts at 180°
    // Both ends of each arc are included, giving 36 points whatever the radius, so an inner and a
    // grown outline pair up point by point.
    for (int i = 0; i <= kArcSteps; ++i) {
      const float a = start + static_cast<float>(i) * (kPi / 2) / kArcSteps;
      const Vec2 local = centres[k] + Vec2{std::cos(a), std::sin(a)} * (r + grow);
      outline.push_back(c[0] + ux * local.x + uy * local.y);
    }
  }
}

// A fan over the outline in `inner`, and (with `outer`) a band to it fading to transparent.
void fillOutline(const std::vector<Vec2>& inner, const std::vector<Vec2>* outer, Color color,
                 int texture, UiMesh& out) {
  if (inner.size() < 3) return;
  std::uint32_t base = beginShape(out, texture);
  Vec2 centre{0, 0};
  for (Vec2 p : inner)
    centre = centre + p;
  centre = centre * (1.0f / static_cast<float>(inner.size()));
  // The average of the points serves as the fan's hub, which works because the outline is convex.
  out.vertices.push_back({centre, {0.5f, 0.5f}, color});
  for (Vec2 p : inner)
    out.vertices.push_back({p, {0.5f, 0.5f}, color});
  const auto n = static_cast<std::uint32_t>(inner.size());
  for (std::uint32_t i = 0; i < n; ++i)
    out.indices.insert(out.indices.end(), {base, base + 1 + i, base + 1 + (i + 1) % n});
  if (outer && outer->size() == inner.size()) {
    // The outer points follow the hub and the n inner points: with n = 36 they start at base + 37.
    // Each step of the band joins inner and outer points of equal index with two triangles.
    const std::uint32_t ring = base + 1 + n;
    Color clear = color;
    clear.a = 0;
    for (Vec2 p : *outer)
      out.vertices.push_back({p, {0.5f, 0.5f}, clear});
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t j = (i + 1) % n;
      out.indices.insert(out.indices.end(),
                         {base + 1 + i, ring + i, ring + j, base + 1 + i, ring + j, base + 1 + j});
    }
  }
  endShape(out);
}

// A plain rectangle with rounded corners, over its soft shadow when asked.
void paintRounded(const UiDrawItem& item, const UiPaintContext& ctx, UiMesh& out) {
  const UiImage& image = *item.image;
  static thread_local std::vector<Vec2> inner, outer;
  const auto& c = item.corners;
  const float h = std::hypot((c[3] - c[0]).x, (c[3] - c[0]).y);
  if (image.shadow) {
    // Below the shape, a little larger, fading out over a tenth of its height.
    const Vec2 down = (c[0] - c[3]) * 0.07f;
    std::array<Vec2, 4> shifted{c[0] + down, c[1] + down, c[2] + down, c[3] + down};
    // The fade is 12% of the height but at least 2 pixels, so small shapes keep a soft edge. At a
    // height of 100 the shadow sits 7 pixels lower and fades over 12.
    const float soft = std::max(2.0f, h * 0.12f);
    roundedOutline(shifted, image.cornerRadius, 0, inner);
    roundedOutline(shifted, image.cornerRadius, soft, outer);
    // Scaling by the item's alpha makes the shadow fade together with its shape.
    Color shade{0, 0, 0, 0.32f * item.color.a};
    fillOutline(inner, &outer, shade, ctx.whiteTexture, out);
  }
  roundedOutline(c, image.cornerRadius, 0, inner);
  fillOutline(inner, nullptr, item.color, ctx.whiteTexture, out);
}

void paintImage(const UiDrawItem& item, const UiPaintContext& ctx, UiMesh& out) {
  const UiImage& image = *item.image;
  // Corner radius and shadow take effect only on plain, unfilled rectangles; with a picture or a
  // fill they are ignored.
  const bool shaped =
      image.picture.empty() && !image.filled && (image.cornerRadius > 0 || image.shadow);
  if (shaped) {
    paintRounded(item, ctx, out);
    return;
  }
  int texture = ctx.whiteTexture;
  const bool plain = image.picture.empty();
  if (!plain) {
    const auto& c = item.corners;
    // Edge lengths are measured rather than taken from coordinates, so a rotated item still asks
    // for the raster size it is shown at.
    const float pixels = std::max(std::hypot((c[1] - c[0]).x, (c[1] - c[0]).y),
                                  std::hypot((c[3] - c[0]).x, (c[3] - c[0]).y));
    texture = ctx.pictureTexture ? ctx.pictureTexture(image.picture, pixels) : 0;
    if (texture == 0) return;  // never a plain rectangle in a picture's place
  }
  // The draw list's v points up; textures store their top row first.
  auto uvAt = [&](Vec2 s) -> Vec2 {
    if (plain) return {0.5f, 0.5f};
    Vec2 uv =
        item.uvMin + Vec2{(item.uvMax.x - item.uvMin.x) * s.x, (item.uvMax.y - item.uvMin.y) * s.y};
    // With a full uv range the item's bottom left corner (0, 0) becomes (0, 1), the picture's last
    // row.
    return {uv.x, 1 - uv.y};
  };
  std::uint32_t base = beginShape(out, texture);
  // Each outline point gets the uv of its own place in the rectangle, so a partial fill uncovers
  // the picture instead of squeezing it. Other fills are drawn as a quad from the corners and uv
  // range already in the item.
  if (image.filled && image.fillMethod == FillMethod::Radial360) {
    static thread_local std::vector<Vec2> outline;
    radialFillOutline(image.fillAmount(), image.fillOrigin, image.fillClockwise, outline);
    // A fill of zero has no outline; the range opened above is still closed so that its count is
    // right.
    if (outline.size() < 3) {
      endShape(out);
      return;
    }
    for (Vec2 s : outline)
      out.vertices.push_back({onRect(item.corners, s), uvAt(s), item.color});
    // The outline begins with the centre, so the fan is left open between its last and first
    // boundary points. A clockwise fill also winds its triangles clockwise.
    for (std::uint32_t i = 1; i + 1 < outline.size(); ++i)
      out.indices.insert(out.indices.end(), {base, base + i, base + i + 1});
  } else {
    const Vec2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
      out.vertices.push_back({item.corners[i], uvAt(unit[i]), item.color});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  endShape(out);
}

void paintText(const UiDrawItem& item, const UiPaintContext& ctx, UiMesh& out) {
  const UiText& text = *item.text;
  // The choice made here must also pick the atlas texture below, because glyph uvs fit only the
  // atlas of the font that laid them out.
  const bool bold = text.bold && ctx.boldFont && ctx.boldFont->loaded();
  const Font* font = bold ? ctx.boldFont : ctx.font;
  if (!font || !font->loaded() || text.text.empty()) return;
  const auto& c = item.corners;
  Vec2 xEdge = c[1] - c[0], yEdge = c[3] - c[0];
  float width = std::hypot(xEdge.x, xEdge.y), height = std::hypot(yEdge.x, yEdge.y);
  if (width <= 0 || height <= 0) return;
  Vec2 ux = xEdge * (1 / width), uy = yEdge * (1 / height);

  TextStyle style;
  // The draw list gives the line height in pixels; the layout's size is the font's pixel size.
  style.size = item.fontPixels * font->pixelHeight() / font->lineHeight();
  // The anchor starts in the middle of the rectangle, and each alignment moves only its own axis
  // to an edge.
  Vec2 anchor{width * 0.5f, height * 0.5f};
  switch (text.align) {
    case TextAlign::Left:
      style.align = TextHAlign::Left;
      anchor.x = 0;
      break;
    case TextAlign::Center:
      style.align = TextHAlign::Center;
      break;
    case TextAlign::Right:
      style.align = TextHAlign::Right;
      anchor.x = width;
      break;
  }
  switch (text.verticalAlign) {
    case TextVerticalAlign::Top:
      style.verticalAlign = TextVAlign::Top;
      anchor.y = height;
      break;
    case TextVerticalAlign::Middle:
      style.verticalAlign = TextVAlign::Middle;
      break;
    case TextVerticalAlign::Bottom:
      style.verticalAlign = TextVAlign::Bottom;
      anchor.y = 0;
      break;
  }
  static thread_local TextLayout layout;
  layoutText(*font, text.text, style, layout);
  // Only the width is fitted: a 250 pixel layout in a 200 pixel box is laid out again at 0.8 of
  // its size. The height may still exceed the box.
  if (text.shrinkToFit && layout.size.x > width) {
    style.size *= width / layout.size.x;
    layoutText(*font, text.text, style, layout);
  }
  if (layout.quads.empty()) return;
  std::uint32_t base = beginShape(out, bold ? ctx.boldFontTexture : ctx.fontTexture);
  auto place = [&](Vec2 p) { return c[0] + ux * (anchor.x + p.x) + uy * (anchor.y + p.y); };
  for (const TextQuad& q : layout.quads) {
    out.vertices.push_back({place(q.min), q.uvMin, item.color});
    out.vertices.push_back({place({q.max.x, q.min.y}), {q.uvMax.x, q.uvMin.y}, item.color});
    out.vertices.push_back({place(q.max), q.uvMax, item.color});
    out.vertices.push_back({place({q.min.x, q.max.y}), {q.uvMin.x, q.uvMax.y}, item.color});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    base += 4;
  }
  endShape(out);
}

}  // namespace

void radialFillOutline(float amount, int origin, bool clockwise, std::vector<Vec2>& out) {
  out.clear();
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0) return;
  // Angles in the unit square, counter-clockwise from +x; a clockwise sweep goes down.
  const float starts[4] = {-90, 0, 90, 180};
  // The double modulo wraps any origin into 0..3, negative ones included: -1 becomes 3.
  const float start = starts[((origin % 4) + 4) % 4];
  const float sweep = amount * 360 * (clockwise ? -1.0f : 1.0f);
  auto boundary = [](float degrees) {
    float a = degrees * kDegToRad;
    Vec2 d{std::cos(a), std::sin(a)};
    // Dividing by the larger component stretches the direction to the square's edge: at 45 degrees
    // both offsets become 0.5, giving the corner (1, 1).
    float k = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
    return Vec2{0.5f + d.x * k, 0.5f + d.y * k};
  };
  out.push_back({0.5f, 0.5f});
  out.push_back(boundary(start));
  // The square's corners inside the sweep keep the outline on the rectangle's edges.
  const float step = clockwise ? -90.0f : 90.0f;
  // Corners lie at 45 degrees plus multiples of 90, and this finds the first one in the sweep's
  // direction. From the bottom (-90) it is -45 counter-clockwise and -135 clockwise. Half a
  // counter-clockwise fill then passes -45 and 45 before ending at 90.
  float corner =
      clockwise ? std::floor((start - 45) / 90) * 90 + 45 : std::ceil((start - 45) / 90) * 90 + 45;
  if (corner == start) corner += step;
  // The comparison is strict, so a corner exactly at the sweep's end is added once, by the last
  // push.
  while (clockwise ? corner > start + sweep : corner < start + sweep) {
    out.push_back(boundary(corner));
    corner += step;
  }
  out.push_back(boundary(start + sweep));
}

// The mesh is not cleared here, so callers reusing one must call clear() first.
void paintUi(const std::vector<UiDrawItem>& items, const UiPaintContext& ctx, UiMesh& out) {
  for (const UiDrawItem& item : items) {
    if (item.kind == UiDrawItem::Kind::Image && item.image) paintImage(item, ctx, out);
    if (item.kind == UiDrawItem::Kind::Text && item.text) paintText(item, ctx, out);
  }
}

}  // namespace cf
