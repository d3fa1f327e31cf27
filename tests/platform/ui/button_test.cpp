/*
 * Checks which button a pointer press clicks when buttons overlap, move, turn, hide or get
 * covered. Events are pushed into a scripted pointer and take effect when the world is stepped;
 * each button built by the fixture has a handler that raises a counter under its name, and the
 * tests compare those counters. Most tests aim at (200, 480), which lies on A but left of B, or at
 * (300, 480), where the two overlap.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ui/ui_fixture.h"

namespace cf {
namespace {

using Kind = PointerEvent::Kind;

/// Two overlapping buttons: A at the centre (170..370 × 430..530), B drawn later and
/// overlapping A's right half (270..470 × 430..530).
class ButtonTest : public UiFixture {
 protected:
  // The order of creation matters: B comes second and therefore lies on top where the two overlap.
  ButtonTest() {
    a = &button("A", {0, 0});
    b = &button("B", {100, 0});
  }

  // Anchors and pivot at one half make position an offset from the parent's centre. On the 540 by
  // 960 canvas, {100, 0} centres a 200 by 100 button on (370, 480), so it spans 270..470 across.
  UiButton& button(const char* name, Vec2 position, SceneObject* parent = nullptr) {
    UiRect& r =
        rect(name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {200, 100}}, parent);
    UiButton& button = r.object().addComponent<UiButton>();
    // References into a std::map stay valid when more names are added, so the handler can keep
    // this one.
    int& count = clicks[name];
    handlers.push_back(button.onClick.subscribe([&count] { ++count; }));
    return button;
  }

  // Press and release fall in separate frames, so the button is held across a frame boundary.
  void press(Vec2 down, Vec2 up) {
    script->push({Kind::Down, down});
    world.step(1 / 60.f);
    script->push({Kind::Up, up});
    world.step(1 / 60.f);
  }

  UiButton* a = nullptr;
  UiButton* b = nullptr;
  std::map<std::string, int> clicks;
  // Declared after clicks and so destroyed before it, as the handlers hold references into that
  // map.
  std::vector<Subscription> handlers;
};

struct PressCase {
  const char* name;
  Vec2 down, up;
  int clicksA, clicksB;
};

void PrintTo(const PressCase& c, std::ostream* os) {
  *os << c.name << ": down " << ::testing::PrintToString(c.down) << ", up "
      << ::testing::PrintToString(c.up);
}

class ButtonPress : public ButtonTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ButtonPress, ClicksTheButtonPressedAndReleasedOn) {
  const PressCase& c = GetParam();
  press(c.down, c.up);
  EXPECT_EQ(clicks["A"], c.clicksA);
  EXPECT_EQ(clicks["B"], c.clicksB);
}

// A click needs both press and release on the same button. (300, 480) is inside both and goes to
// B. The slide ends at 400, past A's right edge at 370, and B saw no press, so neither counts. The
// corner (170, 430) still belongs to A, while 169.9 is outside.
INSTANTIATE_TEST_SUITE_P(
    UiButton, ButtonPress,
    ::testing::Values(PressCase{"InsideA", {200, 480}, {210, 470}, 1, 0},
                      PressCase{"ReleasedOutside", {200, 480}, {100, 480}, 0, 0},
                      PressCase{"PressedOutside", {100, 480}, {200, 480}, 0, 0},
                      PressCase{"OverlapGoesToTheLaterSibling", {300, 480}, {300, 480}, 0, 1},
                      PressCase{"SlidFromAToB", {200, 480}, {400, 480}, 0, 0},
                      PressCase{"OnTheEdge", {170, 430}, {170, 430}, 1, 0},
                      PressCase{"JustOutsideTheEdge", {169.9f, 430}, {169.9f, 430}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, TapWithinOneFrameClicks) {
  script->tap(0, {200, 480});
  world.step(1 / 60.f);
  EXPECT_EQ(clicks["A"], 1);
}

TEST_F(ButtonTest, InactiveButtonNeitherClicksNorCoversWhatIsBehind) {
  b->object().setActive(false);
  press({300, 480}, {300, 480});
  EXPECT_EQ(clicks["A"], 1);
  EXPECT_EQ(clicks["B"], 0);
}

TEST_F(ButtonTest, NonInteractableButtonStillCoversWhatIsBehind) {
  // Differs from hiding: the button still takes the pointer without acting on it, so A behind it
  // gets nothing either.
  b->interactable = false;
  press({300, 480}, {300, 480});
  EXPECT_EQ(clicks["A"] + clicks["B"], 0);
}

TEST_F(ButtonTest, PointerCatchingImageShieldsButtonsBehindIt) {
  // Anchors from 0 to 1 with zero size stretch the image over the whole canvas, and being made
  // last puts it in front of both buttons.
  UiRect& dim = rect("Dim", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  UiImage& image = dim.object().addComponent<UiImage>();
  image.color = Color{0, 0, 0, 0.5f};
  press({200, 480}, {200, 480});
  EXPECT_EQ(clicks["A"], 1);  // a plain image lets the pointer through
  image.catchesPointer = true;
  press({200, 480}, {200, 480});
  EXPECT_EQ(clicks["A"], 1);
  // (10, 10) is far from both buttons, so the image must be what blocks it.
  EXPECT_TRUE(ui->blocksPointerAt({10, 10}));
}

TEST_F(ButtonTest, AlphaGroupThatIsNotInteractableStopsClicksBelowIt) {
  SceneObject& panel = world.create("Panel", &canvasObject);
  UiAlphaGroup& group = panel.addComponent<UiAlphaGroup>();
  // 300 units below the centre puts this button's middle at (270, 180), clear of A and B.
  UiButton& inner = button("Inner", {0, -300}, &panel);
  group.interactable = false;
  press({270, 180}, {270, 180});
  EXPECT_EQ(clicks["Inner"], 0);
  group.interactable = true;
  press({270, 180}, {270, 180});
  EXPECT_EQ(clicks["Inner"], 1);
  EXPECT_FALSE(inner.pressed());
}

TEST_F(ButtonTest, ButtonHiddenWhilePressedIsNotClicked) {
  script->push({Kind::Down, {200, 480}});
  world.step(1 / 60.f);
  EXPECT_TRUE(a->pressed());
  // Hiding must drop the press for good. A is active again when the release arrives at the same
  // spot, and it still may not click.
  a->object().setActive(false);
  a->object().setActive(true);
  script->push({Kind::Up, {200, 480}});
  world.step(1 / 60.f);
  EXPECT_EQ(clicks["A"], 0);
}

TEST_F(ButtonTest, ReplacementShownByAClickDoesNotTakeThatPress) {
  // A's click hides A and shows C in its place: the release that clicked A must not reach C.
  UiButton& c = button("C", {0, 0});
  c.object().setActive(false);
  Subscription swap = a->onClick.subscribe([&] {
    a->object().setActive(false);
    c.object().setActive(true);
  });
  script->tap(0, {200, 480});
  world.step(1 / 60.f);
  // One more frame, in case a leftover press or release would reach C late.
  world.step(1 / 60.f);
  EXPECT_EQ(clicks["A"], 1);
  EXPECT_EQ(clicks["C"], 0);
}

TEST_F(ButtonTest, ButtonScaledToNothingIsNotHit) {
  a->object().setLocalScale({0, 0, 1});
  press({200, 480}, {200, 480});
  EXPECT_EQ(clicks["A"], 0);
}

TEST_F(ButtonTest, RotatedButtonIsHitOnItsTurnedShape) {
  // B spans 270..470 and would take the press at x = 360, so it is hidden first.
  b->object().setActive(false);
  a->object().setLocalEulerAngles({0, 0, 90});  // now 100 wide and 200 tall
  // Turned about its centre, A covers 220..320 by 380..580. y = 570 is inside that but above the
  // unturned top edge at 530.
  press({270, 570}, {270, 570});
  EXPECT_EQ(clicks["A"], 1);
  press({360, 480}, {360, 480});  // inside the unturned shape only
  EXPECT_EQ(clicks["A"], 1);
}

TEST_F(ButtonTest, AnchoredButtonIsHitWhereItIsDrawnAfterAResize) {
  UiButton& corner = button("Corner", {0, 0});
  UiRect& r = *corner.object().getComponent<UiRect>();
  r.setAnchor({1, 1});
  r.setPivot({1, 1});
  r.setAnchoredPosition({-10, -10});
  // The screen is now twice the canvas's 540 by 960, so one unit is two pixels. The 10-unit margin
  // takes 20 pixels and the button's corner lies at (1060, 1900): 1055 is inside it, 1065 is not.
  resize({1080, 1920});
  press({1080 - 25, 1920 - 25}, {1080 - 25, 1920 - 25});
  EXPECT_EQ(clicks["Corner"], 1);
  press({1080 - 15, 1920 - 15}, {1080 - 15, 1920 - 15});  // in the 10-unit margin
  EXPECT_EQ(clicks["Corner"], 1);
}

TEST_F(ButtonTest, LaterCanvasIsOnTop) {
  SceneObject& top = world.create("TopCanvas");
  top.addComponent<UiCanvas>().sortOrder = 1;
  // Spans 70..270 across, so (200, 480) is on both Cover and A, and the canvas order alone
  // decides.
  button("Cover", {-100, 0}, &top);
  canvas->sortOrder = 2;  // now the first canvas is on top again
  press({200, 480}, {200, 480});
  EXPECT_EQ(clicks["A"], 1);
  EXPECT_EQ(clicks["Cover"], 0);
  // Puts the first canvas below TopCanvas's 1 again. The order has to be read anew for this press,
  // not kept from when the canvas was made.
  canvas->sortOrder = 0;
  press({200, 480}, {200, 480});
  EXPECT_EQ(clicks["Cover"], 1);
}

TEST_F(ButtonTest, PressOnAButtonIsMarkedForTheGame) {
  script->push({Kind::Down, {200, 480}});
  world.step(1 / 60.f);
  EXPECT_TRUE(input->pressStartedOverUi());
  // The release and a new press on empty space arrive in one frame. The mark must follow the newer
  // press, not the one that began on A.
  script->push({Kind::Up, {200, 480}});
  script->push({Kind::Down, {50, 50}});
  world.step(1 / 60.f);
  EXPECT_FALSE(input->pressStartedOverUi());
}

TEST_F(ButtonTest, ClickRunsBeforeTheFramesUpdates) {
  struct Watcher : ComponentOf<Watcher> {
    int* clicks = nullptr;
    // Starts at -1, so an update that did not run can be told from one that saw no clicks.
    int seenInUpdate = -1;
    void OnUpdate() override { seenInUpdate = *clicks; }
  };
  Watcher& w = world.create("Watcher").addComponent<Watcher>();
  // Set before the first step, because OnUpdate reads through the pointer.
  w.clicks = &clicks["A"];
  world.step(1 / 60.f);
  script->tap(0, {200, 480});
  world.step(1 / 60.f);
  EXPECT_EQ(w.seenInUpdate, 1);
}

// A panel that listens to a button while it is shown, as the game's button actions do.
struct ClickListener : ComponentOf<ClickListener> {
  // Must be set before the component is enabled, since OnEnable uses it at once.
  UiButton* button = nullptr;
  int heard = 0;
  FreshOnCopy<Subscription> click;
  void OnEnable() override {
    click = button->onClick.subscribe([this] { ++heard; });
  }
  void OnDisable() override { click.reset(); }
};

TEST_F(ButtonTest, ListenerHiddenByAnEarlierHandlerOfTheSameClickIsNotCalled) {
  SceneObject& panel = world.create("Panel");
  // Hidden before the component is added, so OnEnable does not run while button is still null.
  panel.setActive(false);
  ClickListener& listener = panel.addComponent<ClickListener>();
  listener.button = a;
  // Subscribed before the panel's handler, so on the second press it runs first. Hiding the panel
  // then drops a subscription whose turn in the same click has not come yet.
  Subscription toggle = a->onClick.subscribe([&] { panel.setActive(!panel.activeSelf()); });
  press({200, 480}, {200, 480});  // shows the panel: its handler came after this click began
  EXPECT_EQ(listener.heard, 0);
  press({200, 480}, {200, 480});  // hides the panel before its handler's turn
  EXPECT_EQ(listener.heard, 0);
  EXPECT_EQ(clicks["A"], 2);

  // Without the toggle the panel stays shown through the whole click, which shows that its handler
  // does work when left alone.
  toggle.reset();
  panel.setActive(true);
  press({200, 480}, {200, 480});
  EXPECT_EQ(listener.heard, 1);
}

TEST_F(ButtonTest, CopiedButtonStartsWithoutTheOriginalsHandlers) {
  SceneObject& copy = world.copy(a->object(), &canvasObject);
  // The copy lies in the same place as A, so A is hidden to leave the copy as the one that
  // receives the press.
  a->object().setActive(false);
  press({200, 480}, {200, 480});
  EXPECT_EQ(clicks["A"], 0);
  Subscription own = copy.getComponent<UiButton>()->onClick.subscribe([&] { ++clicks["Copy"]; });
  press({200, 480}, {200, 480});
  EXPECT_EQ(clicks["Copy"], 1);
  EXPECT_EQ(clicks["A"], 0);
}

}  // namespace
}  // namespace cf
