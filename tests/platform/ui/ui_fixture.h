/*
 * Sets up what the UI tests share: a world whose input comes from a script, the UI system and one
 * canvas, with helpers to place rectangles, change the screen size and compare results. A test
 * adds widgets through the fixture, steps the world, and then reads the components or systems
 * back.
 */
#pragma once
// A world with scripted input, the UI system and one canvas: the base of the UI tests.

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"
#include "tests/printers.h"

namespace cf {

struct RectLayout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{};
  Vec2 sizeDelta{100, 100};
};

class UiFixture : public ::testing::Test {
 protected:
  // 540 × 960 gives a canvas scale of 1. The raw script pointer is taken before the move, since
  // the input system owns the source afterwards.
  explicit UiFixture(Vec2 screen = {540, 960}) {
    auto s = std::make_unique<ScriptedInput>(screen);
    script = s.get();
    input = &world.addSystem<Input>(world, std::move(s));
    ui = &world.addSystem<UiSystem>(world);
    canvas = &canvasObject.addComponent<UiCanvas>();
  }

  UiRect& rect(const char* name, const RectLayout& layout, SceneObject* parent = nullptr) {
    SceneObject& o = world.create(name, parent ? parent : &canvasObject);
    UiRect& r = o.addComponent<UiRect>();
    r.setAnchors(layout.anchorMin, layout.anchorMax);
    r.setPivot(layout.pivot);
    r.setSizeDelta(layout.sizeDelta);
    r.setAnchoredPosition(layout.position);
    return r;
  }

  void resize(Vec2 screen) {
    script->setScreenSize(screen);
    world.step(1 / 60.f);
  }

  World world;
  ScriptedInput* script = nullptr;
  Input* input = nullptr;
  UiSystem* ui = nullptr;
  // Must stay below world: members are initialised in declaration order, and this one is created
  // from it.
  SceneObject& canvasObject = world.create("Canvas");
  UiCanvas* canvas = nullptr;
};

inline void expectRectNear(const Rect& got, const Rect& want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.min.x, want.min.x, tolerance);
  EXPECT_NEAR(got.min.y, want.min.y, tolerance);
  EXPECT_NEAR(got.size.x, want.size.x, tolerance);
  EXPECT_NEAR(got.size.y, want.size.y, tolerance);
}

}  // namespace cf
