// Text: UTF-8 decoding, layout with the default font, and 3D labels in the frame.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_frame.h"
#include "platform/render/text_label.h"
#include "platform/render/text_layout.h"

namespace cf {
namespace {

// Follows text from bytes to the frame: UTF-8 becomes code points, a string with a style becomes
// positioned glyph quads, and labels in a world become glyph vertices and indices. Decoding needs
// no font. The other tests share one font, loaded before the first of them and freed after the
// last, and are skipped with the loader's message if it cannot be loaded. Layout coordinates are
// relative to the anchor, with y growing upwards.
TEST(Utf8, DecodesAndReplacesBrokenSequences) {
  struct Case {
    std::string text;
    std::vector<char32_t> expected;
  };
  // For the two-byte case, 0xC3 gives the bits 00011 and 0x97 gives 010111, together 0xD7. A
  // broken sequence yields one U+FFFD and decoding goes on at the first byte that did not fit, so
  // "(" survives after 0xE2 and the 0xA1 behind it is a stray of its own. "\x80" and "a" are
  // separate literals because the hex escape would otherwise take the a as another digit.
  const Case cases[] = {
      {"X2", {U'X', U'2'}},
      {"\xC3\x97", {0xD7}},               // the multiplication sign
      {"\xE2\x82\xAC!", {0x20AC, U'!'}},  // three bytes
      {"\xF0\x9F\x8E\xB1", {0x1F3B1}},    // four bytes
      {"\xC3", {0xFFFD}},                 // cut short
      {"\x80"
       "a",
       {0xFFFD, U'a'}},  // a stray continuation byte
      {"\xE2\x28\xA1", {0xFFFD, U'(', 0xFFFD}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // nextCodepoint advances i itself, so it must move on for broken input too, or this loop would
    // not end.
    for (std::size_t i = 0; i < c.text.size();)
      got.push_back(nextCodepoint(c.text, i));
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

// The font is static because gtest makes a new fixture object for each test, while the two suite
// functions run once for all of them.
class TextLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    font_ = new Font;
    if (!font_->load(Font::defaultPath(), 64, &error_)) {
      // A null font_ is the sign by which SetUp knows that loading failed; the reason stays in
      // error_.
      delete font_;
      font_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests can use font_ without
    // checking it.
    if (!font_) GTEST_SKIP() << error_;
  }
  TextLayout layout(std::string_view text, TextStyle style) {
    TextLayout out;
    layoutText(*font_, text, style, out);
    return out;
  }
  static std::pair<float, float> spanX(const TextLayout& l) {
    // With no quads the pair comes back inverted, as 1e9 and -1e9, so callers need at least one
    // visible glyph.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& q : l.quads) {
      lo = std::min(lo, q.min.x);
      hi = std::max(hi, q.max.x);
    }
    return {lo, hi};
  }

  static Font* font_;
  static std::string error_;
};
Font* TextLayoutTest::font_ = nullptr;
std::string TextLayoutTest::error_;

TEST_F(TextLayoutTest, MissingFontSaysWhatToInstall) {
  // A font of its own, so the failed load does not touch the shared one.
  Font f;
  std::string error;
  EXPECT_FALSE(f.load("no/such/font.ttf", 32, &error));
  EXPECT_NE(error.find("no/such/font.ttf"), std::string::npos);
  EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos);
  EXPECT_FALSE(f.loaded());
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesAroundTheAnchor) {
  TextStyle style;
  style.size = 25;
  struct Case {
    TextHAlign align;
    float expectLeft, expectRight;  // in widths of the line from the anchor
  };
  const Case cases[] = {
      {TextHAlign::Left, 0, 1}, {TextHAlign::Center, -0.5f, 0.5f}, {TextHAlign::Right, -1, 0}};
  for (const Case& c : cases) {
    style.align = c.align;
    TextLayout l = layout("X3", style);
    ASSERT_EQ(l.quads.size(), 2u);
    auto [lo, hi] = spanX(l);
    // The line's width from the layout is the unit of the expected edges: centred text runs from
    // -w / 2 to w / 2.
    const float w = l.size.x;
    // Glyph boxes sit inside their advances, give or take a pixel of bearing.
    EXPECT_NEAR(lo, c.expectLeft * w, 2.0f);
    EXPECT_NEAR(hi, c.expectRight * w, 2.0f);
  }
}

TEST_F(TextLayoutTest, SizeScalesLinearlyAndSpacesTakeNoQuad) {
  TextStyle small, big;
  small.size = 25;
  big.size = 50;
  TextLayout a = layout("X 2", small), b = layout("X 2", big);
  EXPECT_EQ(a.quads.size(), 2u);  // the space advances but draws nothing
  EXPECT_NEAR(b.size.x, 2 * a.size.x, 1e-3f);
  EXPECT_NEAR(b.size.y, 2 * a.size.y, 1e-3f);
  // The factor 0.9 leaves room for a digit and a space of different widths.
  EXPECT_GT(layout("X22", small).size.x, a.size.x * 0.9f);
  EXPECT_TRUE(layout("", small).quads.empty());
}

TEST_F(TextLayoutTest, LinesStackDownwardsAndWrapAtSpaces) {
  TextStyle style;
  style.verticalAlign = TextVAlign::Top;
  TextLayout one = layout("STAGE", style);
  TextLayout two = layout("STAGE\n12", style);
  EXPECT_EQ(one.lines, 1);
  EXPECT_EQ(two.lines, 2);
  EXPECT_NEAR(two.size.y, 2 * one.size.y, 1e-3f);
  // Top alignment: everything hangs below the anchor.
  for (const auto& q : two.quads)
    EXPECT_LE(q.max.y, 0.5f);
  // The second line's glyphs are lower than the first's.
  EXPECT_LT(two.quads.back().max.y, two.quads.front().min.y);

  // Wide enough for one STAGE but not for two, so each of the three words gets its own line.
  style.wrapWidth = one.size.x * 1.2f;
  TextLayout wrapped = layout("STAGE STAGE STAGE", style);
  EXPECT_EQ(wrapped.lines, 3);
  EXPECT_LE(wrapped.size.x, style.wrapWidth);
}

TEST_F(TextLayoutTest, MiddleAlignmentCentresTheBlock) {
  TextStyle style;
  style.verticalAlign = TextVAlign::Middle;
  TextLayout l = layout("8\n8", style);
  float lo = 1e9f, hi = -1e9f;
  for (const auto& q : l.quads) {
    lo = std::min(lo, q.min.y);
    hi = std::max(hi, q.max.y);
  }
  // Edges at equal distances above and below the anchor add up to 0; the tolerance covers how the
  // glyphs sit within their lines.
  EXPECT_NEAR(lo + hi, 0, 2.0f);
}

TEST_F(TextLayoutTest, LabelsAreQuadsInTheirObjectsPlane) {
  World world;
  world.create("Camera").addComponent<Camera>().object().setPosition({0, 0, -10});
  SceneObject& brick = world.create("Brick");
  brick.setPosition({3, -5, 0});
  TextLabel& label = brick.addComponent<TextLabel>("X3");
  label.fontSize = 25;
  label.color = Color::red();
  world.create("Wall").addComponent<TextLabel>("20");

  RenderFrame frame;
  buildRenderFrame(world, 1, font_, frame);
  // Two labels, two glyphs each, one draw for all of them.
  EXPECT_EQ(frame.glyphVertices.size(), 16u);
  // Each glyph takes 4 vertices and two triangles of 3 indices, so four glyphs make 16 and 24.
  EXPECT_EQ(frame.glyphIndices.size(), 24u);
  EXPECT_EQ(frame.drawCallCount(), 1u);
  int red = 0;
  for (const GlyphVertex& v : frame.glyphVertices) {
    EXPECT_FLOAT_EQ(v.position.z, 0);
    if (v.color == Color::red()) {
      ++red;
      EXPECT_NEAR(v.position.x, 3, 1.0f);  // about a unit wide at 25 points
      EXPECT_NEAR(v.position.y, -5, 0.6f);
    }
  }
  // Two glyphs of four vertices belong to the red label; the other label keeps its own colour.
  EXPECT_EQ(red, 8);

  // The label pulses by font size: the glyphs grow about their centre.
  label.fontSize = 35;
  RenderFrame bigger;
  buildRenderFrame(world, 1, font_, bigger);
  auto width = [](const RenderFrame& f) {
    float lo = 1e9f, hi = -1e9f;
    // The first 8 vertices are the two glyphs of one label. The check of the first vertex's colour
    // below confirms that it is the brick's.
    for (std::size_t i = 0; i < 8; ++i) {
      lo = std::min(lo, f.glyphVertices[i].position.x);
      hi = std::max(hi, f.glyphVertices[i].position.x);
    }
    return hi - lo;
  };
  const bool firstIsBrick = frame.glyphVertices[0].color == Color::red();
  ASSERT_TRUE(firstIsBrick);
  // Glyph size is linear in font size, so the width grows by 35 / 25 = 1.4.
  EXPECT_NEAR(width(bigger) / width(frame), 35.0f / 25.0f, 1e-3f);
}

}  // namespace
}  // namespace cf
