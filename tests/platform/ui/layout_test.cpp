/*
 * Checks how the canvas scale and the anchors, pivot, position and size of a rectangle turn into
 * screen pixels. The scale is tested alone first, then tables of layouts are placed on several
 * screen shapes, and the last tests change rectangles after creation by moving, reparenting,
 * rotating or tweening them. Screen coordinates start at the bottom left with y pointing up, so an
 * offset down from a top anchor is negative. Anchored positions are in layout units, and the
 * canvas scale is applied only on the way to pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/ui_tweens.h"
#include "tests/platform/ui/ui_fixture.h"

namespace cf {
namespace {

// --- canvas scale ---------------------------------------------------------------------------

struct ScaleCase {
  Vec2 screen;
  float matchHeight;
  float scale;
};

// The scale blends screen width / 540 and screen height / 960, with matchHeight 0 taking the first
// and 1 the second. The blend is geometric: at 1080 × 960 the ratios are 2 and 1, and a half blend
// gives √2, where an average would give 1.5.
TEST(UiCanvas, ScaleFollowsTheScreen) {
  const ScaleCase cases[] = {
      {{540, 960}, 0.5f, 1},
      {{1080, 1920}, 0.0f, 2},
      {{1080, 1920}, 1.0f, 2},
      {{270, 480}, 0.5f, 0.5f},
      {{1080, 960}, 0.0f, 2},
      {{1080, 960}, 1.0f, 1},
      {{1080, 960}, 0.5f, std::sqrt(2.0f)},
      // Twice as wide and half as tall: an even blend leaves the layout unscaled.
      {{1080, 480}, 0.5f, 1},
  };
  World world;
  SceneObject& o = world.create("Canvas");
  UiCanvas& canvas = o.addComponent<UiCanvas>();
  for (const ScaleCase& c : cases) {
    canvas.matchHeight = c.matchHeight;
    EXPECT_NEAR(canvas.scaleFor(c.screen), c.scale, 1e-5f)
        << c.screen.x << "x" << c.screen.y << " match " << c.matchHeight;
  }
}

// Keeping the reference area visible: a landscape window scales by its height, a tall phone
// by its width, and the reference shape itself is left as the blend gives it.
TEST(UiCanvas, KeepingTheReferenceVisibleFitsItOnAnyShape) {
  const ScaleCase cases[] = {
      {{540, 960}, 0.5f, 1},   {{960, 540}, 0.5f, 0.5625f},  // landscape: the height decides
      {{540, 1170}, 0.5f, 1},                                // a taller phone: the width still fits
      {{1080, 1920}, 0.5f, 2},                               // the reference shape, larger
      {{2000, 960}, 0.0f, 1},                                // even when matching the width
  };
  World world;
  UiCanvas& canvas = world.create("Canvas").addComponent<UiCanvas>();
  // With this set the blend may not exceed the smaller of the two ratios. For 960 × 540 they are
  // about 1.78 and 0.5625; the even blend would be 1, which makes the reference 960 units tall on
  // a 540 pixel window, so 0.5625 is used.
  canvas.keepReferenceVisible = true;
  for (const ScaleCase& c : cases) {
    canvas.matchHeight = c.matchHeight;
    const float scale = canvas.scaleFor(c.screen);
    EXPECT_NEAR(scale, c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
    // The rule behind the table: the scaled reference area fits the screen on both axes. The small
    // margin absorbs float rounding.
    EXPECT_LE(canvas.referenceResolution.x * scale, c.screen.x + 1e-3f);
    EXPECT_LE(canvas.referenceResolution.y * scale, c.screen.y + 1e-3f);
  }
}

// --- anchors, pivot and anchored position across window sizes -------------------------------

struct LayoutCase {
  const char* name;
  RectLayout layout;
  Vec2 screen;
  float matchHeight;
  Rect expected;  // screen pixels
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name << ": screen " << ::testing::PrintToString(c.screen) << ", match height "
      << c.matchHeight << ", expected at " << ::testing::PrintToString(c.expected.min) << " size "
      << ::testing::PrintToString(c.expected.size);
}

class Layout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, PlacesTheRectangleOnScreen) {
  const LayoutCase& c = GetParam();
  canvas->matchHeight = c.matchHeight;
  UiRect& r = rect("Widget", c.layout);
  // The widget is placed before the screen changes, so this also checks that a frame lays out
  // existing rectangles again.
  resize(c.screen);
  expectRectNear(r.screenRect(), c.expected);
  // The anchored position is a layout value: the screen does not change it.
  EXPECT_NEAR(r.anchoredPosition().x, c.layout.position.x, 1e-4f);
  EXPECT_NEAR(r.anchoredPosition().y, c.layout.position.y, 1e-4f);
}

const RectLayout kCentred{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}};
// The position runs from the anchor to the pivot. At double size the top left pivot lands at (40,
// 1920 - 60), and the 100 pixel height below it puts the lower edge at 1760.
const RectLayout kTopLeft{{0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 50}};
const RectLayout kTopRight{{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {100, 50}};
// With stretched anchors the size is added to the span between them, so -40 leaves 20 units free
// on each side: 540 - 40 = 500 wide.
const RectLayout kInset{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}};
const RectLayout kBottomBar{{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 60}};
// The pivot is the bottom right corner, at (270 + 10, 480 + 10). The box extends 100 to the left
// of it, so its minimum is (180, 490).
const RectLayout kOffCentrePivot{{0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {10, 10}, {100, 50}};

INSTANTIATE_TEST_SUITE_P(
    UiRect, Layout,
    ::testing::Values(
        LayoutCase{"CentredAtReference", kCentred, {540, 960}, 0.5f, {{220, 455}, {100, 50}}},
        LayoutCase{"CentredAtDouble", kCentred, {1080, 1920}, 0.5f, {{440, 910}, {200, 100}}},
        LayoutCase{"CentredOnWideScreenBlend",
                   kCentred,
                   {1080, 960},
                   0.5f,
                   {{540 - 50 * std::sqrt(2.0f), 480 - 25 * std::sqrt(2.0f)},
                    {100 * std::sqrt(2.0f), 50 * std::sqrt(2.0f)}}},
        LayoutCase{"TopLeftAtReference", kTopLeft, {540, 960}, 0.5f, {{20, 880}, {100, 50}}},
        LayoutCase{"TopLeftAtDouble", kTopLeft, {1080, 1920}, 0.5f, {{40, 1760}, {200, 100}}},
        LayoutCase{"TopLeftWideMatchWidth", kTopLeft, {1080, 960}, 0.0f, {{40, 800}, {200, 100}}},
        LayoutCase{"TopLeftWideMatchHeight", kTopLeft, {1080, 960}, 1.0f, {{20, 880}, {100, 50}}},
        LayoutCase{"TopRightTallScreen", kTopRight, {540, 1200}, 0.0f, {{420, 1120}, {100, 50}}},
        LayoutCase{"StretchedInset", kInset, {540, 960}, 0.5f, {{20, 20}, {500, 920}}},
        LayoutCase{"StretchedInsetAtDouble", kInset, {1080, 1920}, 0.5f, {{40, 40}, {1000, 1840}}},
        LayoutCase{"StretchedInsetTall", kInset, {540, 1200}, 0.0f, {{20, 20}, {500, 1160}}},
        LayoutCase{"BottomBar", kBottomBar, {540, 960}, 0.5f, {{0, 10}, {540, 60}}},
        LayoutCase{"BottomBarWide", kBottomBar, {1080, 960}, 1.0f, {{0, 10}, {1080, 60}}},
        LayoutCase{
            "PivotAtBottomRight", kOffCentrePivot, {540, 960}, 0.5f, {{180, 490}, {100, 50}}}),
    [](const auto& info) { return std::string(info.param.name); });

class RectTest : public UiFixture {};

TEST_F(RectTest, ChildAnchorsToItsParentsRectangle) {
  UiRect& panel = rect("Panel", kInset);
  UiRect& corner = rect("Corner", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {30, 30}}, &panel.object());
  UiRect& fill = rect("Fill", {{0, 0}, {1, 0.5f}, {0, 0}, {0, 0}, {0, 0}}, &panel.object());
  world.step(1 / 60.f);
  // The panel covers 20..520 × 20..940. The corner widget hangs by its top right pivot from (520,
  // 940), and the fill takes the full width and half of the 920 height.
  expectRectNear(corner.screenRect(), {{490, 910}, {30, 30}});
  expectRectNear(fill.screenRect(), {{20, 20}, {500, 460}});
  resize({1080, 1920});
  expectRectNear(corner.screenRect(), {{980, 1820}, {60, 60}});
  expectRectNear(fill.screenRect(), {{40, 40}, {1000, 920}});
}

TEST_F(RectTest, MovingTheObjectMovesTheAnchoredPosition) {
  UiRect& r = rect("Widget", kTopLeft);
  world.step(1 / 60.f);
  Vec3 local = r.object().localPosition();
  r.object().setLocalPosition({local.x + 5, local.y - 7, 0});
  // The local move is in layout units and adds to the anchored position: 20 + 5 and -30 - 7.
  EXPECT_NEAR(r.anchoredPosition().x, 25, 1e-4f);
  EXPECT_NEAR(r.anchoredPosition().y, -37, 1e-4f);
  // The move survives a resize as an anchored position.
  resize({1080, 1920});
  expectRectNear(r.screenRect(), {{50, 1746}, {200, 100}});
}

TEST_F(RectTest, WorldPositionOfAWidgetIsItsPivotInPixels) {
  UiRect& r = rect("Widget", kTopRight);
  resize({1080, 1920});
  Vec3 p = r.object().position();
  EXPECT_NEAR(p.x, 1080 - 40, 1e-3f);
  EXPECT_NEAR(p.y, 1920 - 60, 1e-3f);
}

TEST_F(RectTest, ChangingAnchorsOrPivotKeepsTheAnchoredPosition) {
  UiRect& r = rect("Widget", kCentred);
  r.setAnchoredPosition({10, 20});
  r.setAnchors({0, 0}, {0, 0});
  EXPECT_NEAR(r.anchoredPosition().x, 10, 1e-4f);
  EXPECT_NEAR(r.anchoredPosition().y, 20, 1e-4f);
  // Keeping the anchored position means that the rectangle itself moves. The centre pivot now sits
  // 10, 20 from the screen's bottom left corner, so the box starts at (10 - 50, 20 - 25).
  expectRectNear(r.screenRect(), {{-40, -5}, {100, 50}});
  r.setPivot({0, 0});
  expectRectNear(r.screenRect(), {{10, 20}, {100, 50}});
}

TEST_F(RectTest, ScreenAnswersAreCurrentBeforeTheNextLayoutPass) {
  UiRect& panel = rect("Panel", kCentred);
  UiRect& child = rect("Child", {{1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 10}}, &panel.object());
  world.step(1 / 60.f);
  panel.setSizeDelta({300, 200});  // the child's anchor moves with the parent's corner
  // No frame has run since the size change, so the query itself must take in the parent's new
  // size. The panel's top right corner is now (270 + 150, 480 + 100), and the child is centred on
  // it.
  expectRectNear(child.screenRect(), {{415, 575}, {10, 10}});
}

TEST_F(RectTest, ReparentingKeepsTheObjectWhereItWas) {
  UiRect& a = rect("A", kTopLeft);
  UiRect& b = rect("B", kInset);
  world.step(1 / 60.f);
  Rect before = a.screenRect();
  a.object().setParent(&b.object());
  // The second frame matters: a layout pass that still used the old offset against the new parent
  // would shift the rectangle here.
  world.step(1 / 60.f);
  expectRectNear(a.screenRect(), before);
}

TEST_F(RectTest, RotationAndScaleTurnTheRectangleAboutThePivot) {
  UiRect& r = rect("Widget", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}});
  r.object().setLocalEulerAngles({0, 0, 90});
  r.object().setLocalScale({2, 2, 1});
  world.step(1 / 60.f);
  Vec2 c[4];
  r.screenCorners(c);
  // Counter-clockwise by 90 degrees about the pivot at the screen centre (270, 480).
  EXPECT_NEAR(c[1].x, 270, 1e-3f);
  EXPECT_NEAR(c[1].y, 680, 1e-3f);
  EXPECT_NEAR(c[3].x, 170, 1e-3f);
  EXPECT_NEAR(c[3].y, 480, 1e-3f);
}

// --- tweens of layout values ----------------------------------------------------------------

TEST_F(RectTest, AnchoredMoveEndsAtItsTargetAcrossAResize) {
  UiRect& r = rect("Coin", kTopRight);
  moveAnchoredTo(r, {-200, -300}, 0.5f).setEase(Ease::Linear);
  for (int f = 0; f < 15; ++f)
    world.step(1 / 60.f);
  // Fifteen frames are half of the 0.5 s, so x is near -110, midway from -20 to -200. The wide
  // bounds only require that the tween is under way.
  ASSERT_LT(r.anchoredPosition().x, -50);  // part of the way when the window changes
  ASSERT_GT(r.anchoredPosition().x, -170);
  // Set on the script directly because resize() would also step a frame; the loop below picks up
  // the new size.
  script->setScreenSize({1080, 1920});
  // Together with the first loop this makes 35 frames, about 0.58 s, so the tween has ended.
  for (int f = 0; f < 20; ++f)
    world.step(1 / 60.f);
  EXPECT_NEAR(r.anchoredPosition().x, -200, 1e-3f);
  EXPECT_NEAR(r.anchoredPosition().y, -300, 1e-3f);
  expectRectNear(r.screenRect(), {{1080 - 400 - 200, 1920 - 600 - 100}, {200, 100}});
}

TEST_F(RectTest, HopRisesAndLandsOnItsTarget) {
  UiRect& r = rect("Coin", kCentred);
  hopAnchoredTo(r, {100, 0}, 200, 1, 0.4f).setEase(Ease::Linear);
  float highest = 0;
  for (int f = 0; f < 30; ++f) {
    world.step(1 / 60.f);
    // The hop is back at y = 0 by the end, so its peak has to be recorded while it runs.
    highest = std::max(highest, r.anchoredPosition().y);
  }
  // Height is sampled once a frame and may miss the exact top, hence the loose tolerance of 5.
  EXPECT_NEAR(highest, 200, 5);
  EXPECT_NEAR(r.anchoredPosition().x, 100, 1e-3f);
  EXPECT_NEAR(r.anchoredPosition().y, 0, 1e-3f);
}

}  // namespace
}  // namespace cf
