/*
 * Checks a component that slides an object along x and a gesture that feeds it from finger
 * movement. The drag cases hand movement straight to the component, step the world one frame at a
 * time and compare positions. The gesture cases script pointer events instead, so a step carries
 * them from the input system through the gesture to the drag, and the cup's position shows the end
 * result. Input queued with push or at has no effect until a later step, so each test queues
 * events first, steps, and then looks.
 */
#include "platform/input/touch_drag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace cf {
namespace {

using Kind = PointerEvent::Kind;
constexpr float kFrame = 1 / 60.f;

struct DragCase {
  const char* name;
  float startX;
  float damping;
  float limit;
  Vec3 handed;  // given once, before the first frame
  float multiplier;
  std::vector<float> xAfterFrames;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DragCase; without it a failing case would print as raw bytes.
void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name << ": from x " << c.startX << ", damping " << c.damping << ", limit " << c.limit
      << ", x after each frame " << ::testing::PrintToString(c.xAfterFrames);
}

class DragRule : public ::testing::TestWithParam<DragCase> {};

// Each entry of xAfterFrames costs one step, so the list's length sets how long the case runs. A
// repeated last value, as in {1, 2, 2.5, 2.5}, proves that the movement is used up and nothing
// more follows.
TEST_P(DragRule, MovesTheObject) {
  const DragCase& c = GetParam();
  World world;
  SceneObject& cup = world.create("Cup");
  cup.setPosition({c.startX, 13.5f, -1.5f});
  auto& drag = cup.addComponent<SidewaysDrag>();
  drag.damping = c.damping;
  drag.limit = c.limit;
  drag.multiplier = c.multiplier;
  // Handed over once: movement in later frames can come only from what the component kept pending.
  // maxStep is left at its default, which the cases see as 1 unit a frame.
  drag.addMovement(c.handed);
  for (std::size_t f = 0; f < c.xAfterFrames.size(); ++f) {
    world.step(kFrame);
    EXPECT_NEAR(cup.position().x, c.xAfterFrames[f], 1e-5f) << "frame " << f;
    // Only the axis moves.
    EXPECT_FLOAT_EQ(cup.position().y, 13.5f);
    EXPECT_FLOAT_EQ(cup.position().z, -1.5f);
  }
}

// About 0.1535. Of a pending 0.6 the first frame moves 0.0921 and keeps 0.5079; the second moves
// the same share of that, which brings x to 0.1701. The factor (1 - share) squared in the expected
// value is what two frames leave behind.
const float kShare10 = 1 - std::exp(-10.0f / 60.0f);  // damping 10 at 60 frames a second

INSTANTIATE_TEST_SUITE_P(
    SidewaysDrag, DragRule,
    ::testing::Values(
        // A damped share of the pending movement each frame, the rest kept for later.
        DragCase{"DampedShare",
                 0,
                 10,
                 5,
                 {0.6f, 0, 0},
                 1,
                 {0.6f * kShare10, 0.6f * (1 - (1 - kShare10) * (1 - kShare10))}},
        DragCase{"NegativeDampingMovesAllAtOnce", 0, -1, 5, {0.6f, 0, 0}, 1, {0.6f, 0.6f}},
        DragCase{"AtMostOneUnitPerFrame", 0, -1, 5, {2.5f, 0, 0}, 1, {1, 2, 2.5f, 2.5f}},
        DragCase{"CapAppliesLeftToo", 0, -1, 5, {-1.5f, 0, 0}, 1, {-1, -1.5f}},
        // Crossing the limit loses the movement: it does not come back on a later frame.
        DragCase{"CrossingTheLimitDropsTheMovement", 2.2f, -1, 2.5f, {0.5f, 0, 0}, 1, {2.2f, 2.2f}},
        DragCase{"LandingOnTheLimitIsOutside", 2.0f, -1, 2.5f, {0.5f, 0, 0}, 1, {2.0f, 2.0f}},
        DragCase{"LimitOnTheLeft", -2.2f, -1, 2.5f, {-0.5f, 0, 0}, 1, {-2.2f}},
        DragCase{"DampedMoveStopsAtTheLimitFrame", 2.4f, 10, 2.5f, {3, 0, 0}, 1, {2.4f, 2.4f}},
        // Movement across the axis is thrown away; the multiplier scales what remains.
        DragCase{"ProjectedOnTheAxisAndScaled", 0, -1, 5, {0.3f, 5, 7}, 2, {0.6f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Damping 1 moves about 1.7 % a frame, so nearly all of the 2 units are still pending when the
// component is disabled. After enabling, neither that rest nor the movement added meanwhile may
// show up, hence the exact comparison with x.
TEST(SidewaysDrag, DisabledIgnoresMovementAndForgetsWhatWasPending) {
  World world;
  SceneObject& cup = world.create("Cup");
  auto& drag = cup.addComponent<SidewaysDrag>();
  drag.damping = 1;
  drag.addMovement({2, 0, 0});
  world.step(kFrame);
  float x = cup.position().x;
  ASSERT_GT(x, 0);
  drag.setEnabled(false);
  drag.addMovement({2, 0, 0});
  world.step(kFrame);
  EXPECT_EQ(cup.position().x, x);
  drag.setEnabled(true);
  world.step(kFrame);
  EXPECT_EQ(cup.position().x, x);
}

// The cup starts at world x 1, its parent's position. Movement counts in world units, so 0.5 leads
// to 1.5; applied to the local position, the parent's scale of 2 would double it and give 2.
TEST(SidewaysDrag, MovesTheWorldPositionOfAChild) {
  World world;
  SceneObject& parent = world.create("Parent");
  parent.setPosition({1, 0, 0});
  parent.setLocalScale({2, 2, 2});
  SceneObject& cup = world.create("Cup", &parent);
  auto& drag = cup.addComponent<SidewaysDrag>();
  drag.damping = -1;
  drag.addMovement({0.5f, 0, 0});
  world.step(kFrame);
  EXPECT_NEAR(cup.position().x, 1.5f, 1e-5f);
}

// --- the gesture -------------------------------------------------------------------------

/// A blocker that claims the top 100 pixels of the screen (a button bar).
class TopBarBlocker : public PointerBlocker {
 public:
  bool blocksPointerAt(Vec2 p) const override { return p.y > 860; }
};

class GestureTest : public ::testing::Test {
 protected:
  GestureTest() {
    world.provide<PointerBlocker>(&blocker);
    auto s = std::make_unique<ScriptedInput>();
    // The raw pointer has to be taken before the move below, which leaves s null. Tests use it to
    // queue events after the input system has been given the source.
    script = s.get();
    world.addSystem<Input>(world, std::move(s));
    cup.addComponent<SidewaysDrag>();
    drag = cup.getComponent<SidewaysDrag>();
    // Negative damping with a wide cap and limit passes a whole movement on in one frame, so the
    // cup's x equals what the gesture handed over. With the default cap of 1, the 1.15 units of
    // the depth test would be cut.
    drag->damping = -1;
    drag->maxStep = 10;
    drag->limit = 100;
    gesture = &cup.addComponent<FingerGesture>();
  }

  World world;
  TopBarBlocker blocker;
  ScriptedInput* script = nullptr;
  // Initialised from world, so it must stay declared after it; the constructor body then finds the
  // cup already made.
  SceneObject& cup = world.create("Cup");
  SidewaysDrag* drag = nullptr;
  FingerGesture* gesture = nullptr;
};

TEST_F(GestureTest, FingerPresentWhileAnAcceptedTouchIsDown) {
  // An event reaches the frame whose end time has come to it: at 60 frames a second 0.05 s is
  // frame 3 and 0.1 s is frame 6. The finger therefore counts in frames 3, 4 and 5.
  script->at(0.05, {Kind::Down, {270, 300}});
  script->at(0.1, {Kind::Up, {270, 300}});
  std::vector<bool> present;
  for (int f = 1; f <= 8; ++f) {
    world.step(kFrame);
    present.push_back(gesture->fingerPresent());
  }
  EXPECT_EQ(present, (std::vector<bool>{false, false, true, true, true, false, false, false}));
}

TEST_F(GestureTest, TapWithinOneFrameIsPresentForThatFrame) {
  // Down and up both fall into the next step. Looking just at whether the finger is still down at
  // the end of the frame would miss the tap.
  script->tap(0, {270, 300});
  world.step(kFrame);
  EXPECT_TRUE(gesture->fingerPresent());
  world.step(kFrame);
  EXPECT_FALSE(gesture->fingerPresent());
}

TEST_F(GestureTest, FilterDecidesOnTouchesThatStartOnAButton) {
  for (bool ignore : {true, false}) {
    gesture->ignoreStartedOverUi = ignore;
    // y 900 lies in the blocker's bar, above 860; the later move to y 500 leaves it. The decision
    // made at the press has to hold for the whole touch.
    script->push({Kind::Down, {270, 900}});
    world.step(kFrame);
    EXPECT_EQ(gesture->fingerPresent(), !ignore);
    // Sliding off the button does not make an ignored touch count.
    script->push({Kind::Move, {300, 500}});
    world.step(kFrame);
    EXPECT_EQ(gesture->fingerPresent(), !ignore);
    EXPECT_EQ(cup.position().x == 0, ignore);
    // The release ends this touch before the loop changes the filter, and resetting the cup lets
    // the second round judge its own movement.
    script->push({Kind::Up, {300, 500}});
    world.step(kFrame);
    cup.setPosition({});
  }
}

TEST_F(GestureTest, ConvertsScreenMovementAtItsDepth) {
  gesture->depth = 10;
  gesture->verticalFovDegrees = 60;
  // 96 pixels of a 960-pixel screen: a tenth of the view's height at depth 10.
  const float expected = 0.1f * 2 * 10 * std::tan(30 * kDegToRad);
  script->at(0, {Kind::Down, {200, 300}});
  // 0.02 s lies past the first frame's end at 0.0167 s, so the press and the move arrive in
  // separate frames. The expected distance is 0.1 * 2 * 10 * tan 30°, about 1.155.
  script->at(0.02, {Kind::Move, {296, 340}});
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_NEAR(gesture->worldDelta().x, expected, 1e-5f);
  EXPECT_NEAR(cup.position().x, expected, 1e-5f);
  EXPECT_EQ(cup.position().y, 0);  // the vertical part is off the drag's axis
}

TEST_F(GestureTest, CameraTurnedAroundMirrorsTheMovement) {
  SceneObject& camera = world.create("Camera");
  // Half a turn about y points the camera's right along world -x, so a finger moving right must
  // drive the cup left. Without a camera set, the same swipe moves it towards +x.
  camera.setEulerAngles({0, 180, 0});
  gesture->camera = &camera;
  script->at(0, {Kind::Down, {200, 300}});
  script->at(0.02, {Kind::Move, {296, 300}});
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_LT(cup.position().x, 0);
}

TEST_F(GestureTest, DisabledDragReceivesNothing) {
  drag->setEnabled(false);
  script->at(0, {Kind::Down, {200, 300}});
  script->at(0.02, {Kind::Move, {296, 300}});
  world.step(kFrame);
  world.step(kFrame);
  // The gesture goes on tracking the finger whatever the drag's state; the movement of the swipe
  // is lost and not saved up for when the drag is enabled again.
  EXPECT_TRUE(gesture->fingerPresent());
  drag->setEnabled(true);
  world.step(kFrame);
  EXPECT_EQ(cup.position().x, 0);
}

TEST_F(GestureTest, EnabledDuringAHeldPressTakesItOver) {
  gesture->setEnabled(false);
  script->at(0, {Kind::Down, {200, 300}});
  world.step(kFrame);
  gesture->setEnabled(true);
  // Enabling alone changes nothing yet: the held press is picked up in the next step, and the move
  // of that same frame already counts.
  EXPECT_FALSE(gesture->fingerPresent());
  script->push({Kind::Move, {296, 300}});
  world.step(kFrame);
  EXPECT_TRUE(gesture->fingerPresent());
  EXPECT_GT(cup.position().x, 0);
}

/// Samples the pointer and the gesture from a routine, as the launch cup's control does.
class ControlProbe : public ComponentOf<ControlProbe> {
 public:
  FingerGesture* gesture = nullptr;
  int presses = 0, pressesWithFinger = 0;
  void OnStart() override { startRoutine(loop()); }
  // Looks once a frame and reads gesture only on a press, so the test can set that pointer after
  // adding the component, as long as it does so before the first press.
  Routine loop() {
    Input* input = findInput(world());
    for (;;) {
      if (input->pointerDown()) {
        ++presses;
        if (gesture->fingerPresent()) ++pressesWithFinger;
      }
      co_await nextFrame;
    }
  }
};

TEST_F(GestureTest, RoutinesSeeTheFingerInTheFrameOfThePress) {
  auto& probe = cup.addComponent<ControlProbe>();
  probe.gesture = gesture;
  // Lets the routine start and wait for its next frame before any press is queued.
  world.step(kFrame);
  script->tap(0, {270, 300});
  world.step(kFrame);
  script->push({Kind::Down, {270, 300}});
  world.step(kFrame);
  EXPECT_EQ(probe.presses, 2);
  // Equal counts mean the gesture is up to date before routines run. Updated after them, it would
  // still report no finger in the frame of the tap.
  EXPECT_EQ(probe.pressesWithFinger, 2);
}

}  // namespace
}  // namespace cf
