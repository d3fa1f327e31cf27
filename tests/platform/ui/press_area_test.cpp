#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ui/ui_fixture.h"

namespace cf {
namespace {

using Kind = PointerEvent::Kind;

/// A press area over the left half of the screen, with a button on it (A) and one under it (B).
class PressAreaTest : public UiFixture {
 protected:
  PressAreaTest() {
    b = &button("B");
    UiRect& r = rect("Area", {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    area = &r.object().addComponent<UiPressArea>();
    a = &button("A");
    heard = area->pressed.subscribe([this](Vec2 p) { presses.push_back(p); });
  }
  UiButton& button(const char* name) {
    UiRect& r = rect(name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-170, 0}, {100, 100}});
    UiButton& button = r.object().addComponent<UiButton>();
    int& n = clicks[name];
    handlers.push_back(button.onClick.subscribe([&n] { ++n; }));
    return button;
  }
  void tap(Vec2 p) {
    script->push({Kind::Down, p});
    script->push({Kind::Up, p});
    world.step(1 / 60.f);
  }

  UiPressArea* area = nullptr;
  UiButton* a = nullptr;
  UiButton* b = nullptr;
  std::map<std::string, int> clicks;
  std::vector<Subscription> handlers;
  std::vector<Vec2> presses;
  Subscription heard;
};

TEST_F(PressAreaTest, HearsEveryPressOnItWithoutTakingThePointer) {
  tap({50, 800});  // on the area only
  EXPECT_FALSE(input->pressStartedOverUi()) << "the game sees the press as not over the UI";
  tap({100, 480});  // on button A, which is over the area
  tap({400, 480});  // beside the area
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0], (Vec2{50, 800}));
  EXPECT_EQ(presses[1], (Vec2{100, 480}));
  EXPECT_EQ(clicks["A"], 1) << "the button over the area still clicks";
  EXPECT_EQ(clicks["B"], 0) << "B lies under A";
  area->object().setActive(false);
  tap({50, 800});
  EXPECT_EQ(presses.size(), 2u) << "a hidden area hears nothing";
}

TEST_F(PressAreaTest, AButtonUnderTheAreaStillClicks) {
  a->object().setActive(false);
  tap({100, 480});
  EXPECT_EQ(clicks["B"], 1);
  EXPECT_EQ(presses.size(), 1u);
}

}  // namespace
}  // namespace cf
