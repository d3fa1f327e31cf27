// The UI painter: fills, texture ranges and text placement inside (rotated) rectangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/text_layout.h"
#include "platform/ui/widgets.h"
#include "platform/window/ui_painter.h"

namespace cf {
namespace {

constexpr int kWhite = 1, kFont = 2, kBold = 3, kCoin = 4;

UiDrawItem imageItem(const UiImage& image, Vec2 min, Vec2 size) {
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Image;
  item.image = &image;
  item.corners = {min, min + Vec2{size.x, 0}, min + size, min + Vec2{0, size.y}};
  item.color = image.color;
  return item;
}

TEST(RadialFill, OutlineFollowsTheRectangleEdges) {
  struct Case {
    float amount;
    int origin;
    bool clockwise;
    std::vector<Vec2> expected;  // after the centre
  };
  const Case cases[] = {
      {0, 2, true, {}},
      // A quarter from the top, clockwise: top middle, top-right corner, right middle.
      {0.25f, 2, true, {{0.5f, 1}, {1, 1}, {1, 0.5f}}},
      // The same quarter counter-clockwise goes left.
      {0.25f, 2, false, {{0.5f, 1}, {0, 1}, {0, 0.5f}}},
      // An eighth from the bottom ends in the bottom-left corner.
      {0.125f, 0, true, {{0.5f, 0}, {0, 0}}},
      // Everything: all four corners and back to the start.
      {1, 1, true, {{1, 0.5f}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0.5f}}},
  };
  std::vector<Vec2> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amount << " from " << c.origin);
    radialFillOutline(c.amount, c.origin, c.clockwise, out);
    if (c.expected.empty()) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), c.expected.size() + 1);
    EXPECT_EQ(out[0], (Vec2{0.5f, 0.5f}));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(out[i + 1].x, c.expected[i].x, 1e-5f) << i;
      EXPECT_NEAR(out[i + 1].y, c.expected[i].y, 1e-5f) << i;
    }
  }
}

class Painter : public ::testing::Test {
 protected:
  Painter() {
    ctx.whiteTexture = kWhite;
    ctx.fontTexture = kFont;
    ctx.boldFontTexture = kBold;
    ctx.pictureTexture = [this](const std::string& name, float pixels) {
      askedPixels.push_back(pixels);
      return name == "ui/coin" ? kCoin : 0;
    };
  }
  UiPaintContext ctx;
  UiMesh mesh;
  std::vector<float> askedPixels;
};

TEST_F(Painter, LinearFillAndPictureUvs) {
  UiImage bar;
  bar.picture = "ui/coin";
  UiDrawItem item = imageItem(bar, {10, 20}, {100, 10});
  // The draw list cuts linear fills already; the painter maps its uv (v up) onto the texture.
  item.uvMin = {0, 0};
  item.uvMax = {0.5f, 1};
  paintUi({item}, ctx, mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  ASSERT_EQ(mesh.ranges.size(), 1u);
  EXPECT_EQ(mesh.ranges[0].texture, kCoin);
  EXPECT_EQ(mesh.vertices[0].position, (Vec2{10, 20}));
  EXPECT_EQ(mesh.vertices[2].position, (Vec2{110, 30}));
  // Bottom-left of the picture is the last row of the texture.
  EXPECT_EQ(mesh.vertices[0].uv, (Vec2{0, 1}));
  EXPECT_EQ(mesh.vertices[2].uv, (Vec2{0.5f, 0}));
}

TEST_F(Painter, ItemsSharingATextureShareADraw) {
  UiImage plainA, plainB, coin, missing;
  coin.picture = "ui/coin";
  missing.picture = "ui/none";  // cannot be drawn: left out, never a plain rectangle
  paintUi({imageItem(plainA, {0, 0}, {10, 10}), imageItem(plainB, {0, 0}, {10, 10}),
           imageItem(missing, {0, 0}, {10, 10}), imageItem(coin, {0, 0}, {10, 10}),
           imageItem(plainA, {0, 0}, {10, 10})},
          ctx, mesh);
  ASSERT_EQ(mesh.ranges.size(), 3u);
  EXPECT_EQ(mesh.ranges[0].texture, kWhite);
  EXPECT_EQ(mesh.ranges[0].indexCount, 12u);  // two rectangles
  EXPECT_EQ(mesh.ranges[1].texture, kCoin);
  EXPECT_EQ(mesh.ranges[2].texture, kWhite);
  EXPECT_EQ(mesh.ranges[2].firstIndex, 18u);
}

TEST_F(Painter, PicturesAreAskedForAtTheSizeTheyAreShown) {
  UiImage coin;
  coin.picture = "ui/coin";
  paintUi({imageItem(coin, {0, 0}, {40, 24}), imageItem(coin, {0, 0}, {30, 300})}, ctx, mesh);
  EXPECT_EQ(askedPixels, (std::vector<float>{40, 300}));
}

// A rounded button: its outline keeps to the rectangle, its corners are cut by the radius, and
// the shadow lies below it, fading out to transparent.
TEST_F(Painter, RoundedRectanglesWithAShadow) {
  UiImage button;
  button.cornerRadius = 0.5f;
  button.shadow = true;
  paintUi({imageItem(button, {100, 100}, {200, 60})}, ctx, mesh);
  ASSERT_FALSE(mesh.vertices.empty());
  float minY = 1e9f, maxY = -1e9f;
  bool cornerCut = true, fadesOut = false;
  for (const UiVertex& v : mesh.vertices) {
    if (v.color.a > 0.9f) {  // the button itself
      EXPECT_GE(v.position.x, 100 - 1e-3f);
      EXPECT_LE(v.position.x, 300 + 1e-3f);
      EXPECT_GE(v.position.y, 100 - 1e-3f);
      EXPECT_LE(v.position.y, 160 + 1e-3f);
      // Round ends of radius 30: nothing near the rectangle's own corners.
      cornerCut = cornerCut && std::hypot(v.position.x - 100, v.position.y - 100) > 8;
    } else {
      minY = std::min(minY, v.position.y);
      maxY = std::max(maxY, v.position.y);
      fadesOut = fadesOut || v.color.a == 0;
    }
  }
  EXPECT_TRUE(cornerCut);
  EXPECT_TRUE(fadesOut);
  EXPECT_LT(minY, 100) << "the shadow reaches below the button";
  EXPECT_EQ(mesh.ranges.size(), 1u) << "shadow and button share the white texture";
}

TEST_F(Painter, RadialFillIsAFanOverTheRectangle) {
  UiImage gauge;
  gauge.filled = true;
  gauge.fillMethod = FillMethod::Radial360;
  gauge.fillOrigin = 2;
  gauge.setFillAmount(0.25f);
  paintUi({imageItem(gauge, {100, 100}, {50, 50})}, ctx, mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);  // centre, top middle, top right, right middle
  EXPECT_EQ(mesh.indices.size(), 6u);
  EXPECT_EQ(mesh.vertices[0].position, (Vec2{125, 125}));
  EXPECT_EQ(mesh.vertices[2].position, (Vec2{150, 150}));
  gauge.setFillAmount(0);
  mesh.clear();
  paintUi({imageItem(gauge, {100, 100}, {50, 50})}, ctx, mesh);
  EXPECT_TRUE(mesh.indices.empty());
}

class TextPainter : public Painter {
 protected:
  static void SetUpTestSuite() {
    font_ = new Font;
    if (!font_->load(Font::defaultPath(), 64, &error_)) {
      delete font_;
      font_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  void SetUp() override {
    if (!font_) GTEST_SKIP() << error_;
    ctx.font = font_;
  }
  // Bounds of the glyph vertices.
  void bounds(Vec2& lo, Vec2& hi) const {
    lo = {1e9f, 1e9f};
    hi = {-1e9f, -1e9f};
    for (const auto& v : mesh.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
    }
  }
  static Font* font_;
  static std::string error_;
};
Font* TextPainter::font_ = nullptr;
std::string TextPainter::error_;

TEST_F(TextPainter, TextSitsWhereItsAlignmentSays) {
  struct Case {
    TextAlign align;
    TextVerticalAlign vertical;
    bool nearLeft, nearRight, nearTop, nearBottom;
  };
  const Case cases[] = {
      {TextAlign::Left, TextVerticalAlign::Top, true, false, true, false},
      {TextAlign::Right, TextVerticalAlign::Bottom, false, true, false, true},
      {TextAlign::Center, TextVerticalAlign::Middle, false, false, false, false},
  };
  const Vec2 min{100, 200}, size{400, 200};
  for (const Case& c : cases) {
    UiText text;
    text.text = "STAGE 12";
    text.align = c.align;
    text.verticalAlign = c.vertical;
    UiDrawItem item;
    item.kind = UiDrawItem::Kind::Text;
    item.text = &text;
    item.corners = {min, min + Vec2{size.x, 0}, min + size, min + Vec2{0, size.y}};
    item.fontPixels = 40;
    mesh.clear();
    paintUi({item}, ctx, mesh);
    ASSERT_EQ(mesh.ranges.size(), 1u);
    EXPECT_EQ(mesh.ranges[0].texture, kFont);
    Vec2 lo, hi;
    bounds(lo, hi);
    // A line box is 40 px: glyphs stay within it and within the rectangle.
    EXPECT_LT(hi.y - lo.y, 40.5f);
    EXPECT_EQ(lo.x - min.x < 10, c.nearLeft);
    EXPECT_EQ(min.x + size.x - hi.x < 10, c.nearRight);
    EXPECT_EQ(min.y + size.y - hi.y < 15, c.nearTop);
    EXPECT_EQ(lo.y - min.y < 15, c.nearBottom);
    if (c.align == TextAlign::Center) {
      EXPECT_NEAR((lo.x + hi.x) / 2, min.x + size.x / 2, 3);
    }
  }
}

TEST_F(TextPainter, ALineTooWideShrinksToFitOnlyWhenAskedTo) {
  // "999999" at 40 px is wider than 100 px; a short line keeps its size either way.
  struct Case {
    const char* line;
    bool shrink;
    bool fits;      // the glyphs stay inside the 100 px rectangle
    bool fullSize;  // drawn at the asked 40 px line height
  };
  const Case cases[] = {
      {"999999", true, true, false}, {"999999", false, false, true}, {"9", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.shrink ? " shrunk" : " as asked"));
    UiText text;
    text.text = c.line;
    text.shrinkToFit = c.shrink;
    UiDrawItem item;
    item.kind = UiDrawItem::Kind::Text;
    item.text = &text;
    item.corners = {Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 60}, Vec2{0, 60}};
    item.fontPixels = 40;
    mesh.clear();
    paintUi({item}, ctx, mesh);
    Vec2 lo, hi;
    bounds(lo, hi);
    EXPECT_EQ(lo.x >= -0.5f && hi.x <= 100.5f, c.fits);
    Vec2 loFull, hiFull;
    UiText full;
    full.text = "9";
    item.text = &full;
    mesh.clear();
    paintUi({item}, ctx, mesh);
    bounds(loFull, hiFull);
    EXPECT_EQ(std::fabs((hi.y - lo.y) - (hiFull.y - loFull.y)) < 0.5f, c.fullSize);
  }
}

TEST_F(TextPainter, RotatedRectangleTurnsTheText) {
  UiText text;
  text.text = "IIII";
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Text;
  item.text = &text;
  // A rectangle turned a quarter counter-clockwise: its x edge points up the screen.
  item.corners = {Vec2{300, 100}, Vec2{300, 500}, Vec2{200, 500}, Vec2{200, 100}};
  item.fontPixels = 40;
  paintUi({item}, ctx, mesh);
  Vec2 lo, hi;
  bounds(lo, hi);
  EXPECT_GT(hi.y - lo.y, hi.x - lo.x);  // the line runs up the screen
  EXPECT_NEAR((lo.y + hi.y) / 2, 300, 3);
}

TEST_F(TextPainter, BoldFallsBackToRegular) {
  UiText text;
  text.text = "A";
  text.bold = true;
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Text;
  item.text = &text;
  item.corners = {Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 50}, Vec2{0, 50}};
  item.fontPixels = 30;
  paintUi({item}, ctx, mesh);
  ASSERT_EQ(mesh.ranges.size(), 1u);
  EXPECT_EQ(mesh.ranges[0].texture, kFont);
  ctx.boldFont = font_;
  mesh.clear();
  paintUi({item}, ctx, mesh);
  EXPECT_EQ(mesh.ranges[0].texture, kBold);
}

}  // namespace
}  // namespace cf
