/*
 * Checks the list of draw items that the UI system emits: their order, what is left out, and the
 * colour, corners, texture range and font size of what remains. A test builds objects under a
 * canvas, runs world frames so that layout and tweens settle, then collects the items and compares
 * them. Partly filled images are covered by a table of cases run through one parameterised test.
 * The expected pixels rest on the fixture's default screen, where one layout unit is one pixel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/ui_tweens.h"
#include "tests/platform/ui/ui_fixture.h"

namespace cf {
namespace {

class DrawListTest : public UiFixture {
 protected:
  UiImage& image(const char* name, const RectLayout& layout, SceneObject* parent = nullptr) {
    return rect(name, layout, parent).object().addComponent<UiImage>();
  }
  std::vector<UiDrawItem> draws() {
    std::vector<UiDrawItem> out;
    ui->drawList(out);
    return out;
  }
};

// Centred on a 540 × 960 screen, the box covers 270 ± 100 across and 480 ± 50 up.
const RectLayout kBox{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}};

TEST_F(DrawListTest, HierarchyOrderAndAlphaMultipliedDownTheTree) {
  image("Back", kBox);
  UiImage& panel = image("Panel", kBox);
  panel.object().addComponent<UiAlphaGroup>().setAlpha(0.5f);
  panel.color = Color{1, 0, 0, 0.8f};
  SceneObject& inner = world.create("Inner", &panel.object());
  inner.addComponent<UiAlphaGroup>().setAlpha(0.5f);
  inner.addComponent<UiRect>();
  UiText& label = inner.addComponent<UiText>();
  label.text = "STAGE 1";
  image("Front", kBox);
  world.step(1 / 60.f);

  std::vector<UiDrawItem> d = draws();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].object->name(), "Back");
  EXPECT_EQ(d[1].object->name(), "Panel");
  EXPECT_EQ(d[2].object->name(), "Inner");
  EXPECT_EQ(d[2].kind, UiDrawItem::Kind::Text);
  EXPECT_EQ(d[3].object->name(), "Front");
  // The panel's own colour alpha times its group: 0.8 × 0.5 = 0.4. A group fades the object it
  // sits on as well as the children.
  EXPECT_FLOAT_EQ(d[1].color.a, 0.4f);
  // Both groups apply, 0.5 × 0.5 = 0.25, but the panel's colour alpha does not pass down: with it
  // the label would come to 0.2.
  EXPECT_FLOAT_EQ(d[2].color.a, 0.25f);
  EXPECT_FLOAT_EQ(d[3].color.a, 1);
}

TEST_F(DrawListTest, HiddenThingsAreLeftOut) {
  UiImage& gone = image("Inactive", kBox);
  gone.object().setActive(false);
  UiImage& off = image("Disabled", kBox);
  off.setEnabled(false);
  UiImage& faded = image("FadedGroup", kBox);
  // Alpha multiplies down the tree, so a group at zero removes this image and also the child
  // below, whose own colour is opaque.
  faded.object().addComponent<UiAlphaGroup>().setAlpha(0);
  image("ChildOfFaded", kBox, &faded.object());
  UiImage& clear = image("ClearColour", kBox);
  clear.color = Color::clear();
  SceneObject& emptyText = world.create("EmptyText", &canvasObject);
  emptyText.addComponent<UiRect>();
  // The string is left unset, and text with no characters gives no item.
  emptyText.addComponent<UiText>();
  image("Shown", kBox);
  world.step(1 / 60.f);
  std::vector<UiDrawItem> d = draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].object->name(), "Shown");
}

struct FillCase {
  const char* name;
  FillMethod method;
  int origin;
  float amount;
  Vec2 min, max;  // screen pixels of the drawn part; the box spans 170..370 × 430..530
  // The part of the picture shown, from 0 to 1. A fill crops the picture instead of squeezing it:
  // FromRight at 0.25 draws x 320..370 with u 0.75..1.
  Vec2 uvMin, uvMax;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// FillCase.
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name << ": origin " << c.origin << ", amount " << c.amount << ", drawn "
      << ::testing::PrintToString(c.min) << ".." << ::testing::PrintToString(c.max);
}

class Fill : public DrawListTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(Fill, DrawsTheFilledPart) {
  const FillCase& c = GetParam();
  UiImage& bar = image("Bar", kBox);
  bar.filled = true;
  bar.fillMethod = c.method;
  bar.fillOrigin = c.origin;
  bar.setFillAmount(c.amount);
  world.step(1 / 60.f);
  std::vector<UiDrawItem> d = draws();
  // An expected part without width or height means no item at all, not an item of zero area.
  // EmptyDrawsNothing spans x 170..170 and returns here, so its uv values are not compared.
  if (c.max.x == c.min.x || c.max.y == c.min.y) {
    EXPECT_TRUE(d.empty());
    return;
  }
  ASSERT_EQ(d.size(), 1u);
  // Corner 0 has the smallest x and y and corner 2 the largest, so these two opposite corners fix
  // an unrotated box.
  EXPECT_NEAR(d[0].corners[0].x, c.min.x, 1e-3f);
  EXPECT_NEAR(d[0].corners[0].y, c.min.y, 1e-3f);
  EXPECT_NEAR(d[0].corners[2].x, c.max.x, 1e-3f);
  EXPECT_NEAR(d[0].corners[2].y, c.max.y, 1e-3f);
  EXPECT_NEAR(d[0].uvMin.x, c.uvMin.x, 1e-6f);
  EXPECT_NEAR(d[0].uvMin.y, c.uvMin.y, 1e-6f);
  EXPECT_NEAR(d[0].uvMax.x, c.uvMax.x, 1e-6f);
  EXPECT_NEAR(d[0].uvMax.y, c.uvMax.y, 1e-6f);
}

// Origin 0 fills from the left or bottom and origin 1 from the right or top. A quarter of the 200
// pixel width is 50, hence 170..220 and 320..370. An amount of 1.7 draws no more than the full
// box. The radial case expects the full rectangle and uv range even at 0.3, so its corners do not
// tell how much is filled.
INSTANTIATE_TEST_SUITE_P(
    UiImage, Fill,
    ::testing::Values(
        FillCase{"FromLeft",
                 FillMethod::Horizontal,
                 0,
                 0.25f,
                 {170, 430},
                 {220, 530},
                 {0, 0},
                 {0.25f, 1}},
        FillCase{"FromRight",
                 FillMethod::Horizontal,
                 1,
                 0.25f,
                 {320, 430},
                 {370, 530},
                 {0.75f, 0},
                 {1, 1}},
        FillCase{
            "FromBottom", FillMethod::Vertical, 0, 0.5f, {170, 430}, {370, 480}, {0, 0}, {1, 0.5f}},
        FillCase{
            "FromTop", FillMethod::Vertical, 1, 0.5f, {170, 480}, {370, 530}, {0, 0.5f}, {1, 1}},
        FillCase{"AboveOneIsFull",
                 FillMethod::Horizontal,
                 0,
                 1.7f,
                 {170, 430},
                 {370, 530},
                 {0, 0},
                 {1, 1}},
        FillCase{"EmptyDrawsNothing",
                 FillMethod::Horizontal,
                 0,
                 0,
                 {170, 430},
                 {170, 530},
                 {0, 0},
                 {0, 1}},
        FillCase{"RadialKeepsTheWholeRectangle",
                 FillMethod::Radial360,
                 2,
                 0.3f,
                 {170, 430},
                 {370, 530},
                 {0, 0},
                 {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawListTest, FontPixelsFollowCanvasAndObjectScale) {
  SceneObject& o = world.create("Label", &canvasObject);
  o.addComponent<UiRect>();
  UiText& t = o.addComponent<UiText>();
  t.text = "212 / 50";
  t.fontSize = 30;
  o.setLocalScale({1.5f, 1.5f, 1});
  resize({1080, 1920});
  std::vector<UiDrawItem> d = draws();
  ASSERT_EQ(d.size(), 1u);
  // Font size times object scale times canvas scale: 30 × 1.5 × 2 = 90, the 2 coming from a screen
  // twice the reference size.
  EXPECT_NEAR(d[0].fontPixels, 90, 1e-3f);
}

TEST_F(DrawListTest, CanvasWithALowerSortOrderDrawsFirst) {
  SceneObject& other = world.create("Other");
  // The main canvas was created first, so creation order alone would put its image in front of the
  // list; -1 has to override that.
  other.addComponent<UiCanvas>().sortOrder = -1;
  image("OnOther", kBox, &other);
  image("OnMain", kBox);
  world.step(1 / 60.f);
  std::vector<UiDrawItem> d = draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].object->name(), "OnOther");
}

TEST_F(DrawListTest, FadeAndFillTweensReachTheDrawList) {
  UiImage& bar = image("Bar", kBox);
  bar.filled = true;
  bar.setFillAmount(0);
  UiAlphaGroup& group = bar.object().addComponent<UiAlphaGroup>();
  fillTo(bar, 0.5f, 0.5f).setEase(Ease::Linear);
  fadeTo(group, 0.2f, 0.5f).setEase(Ease::Linear);
  // 31 frames last about 0.517 s, just past the 0.5 s tweens, so both have reached their end
  // values.
  for (int f = 0; f < 31; ++f)
    world.step(1 / 60.f);
  std::vector<UiDrawItem> d = draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0].color.a, 0.2f, 1e-5f);
  EXPECT_NEAR(d[0].uvMax.x, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace cf
