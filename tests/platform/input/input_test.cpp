/*
 * Checks how raw pointer events turn into the answers a game reads once per frame. Each test hands
 * an event source to an Input system in a World, steps the world and then asks the system. A step
 * polls the source, drops events that do not fit the current press state and replaces the previous
 * frame's answers, so a test must read them before the next step. Sources deliver either a fixed
 * list per poll or a script of timed events.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace cf {
namespace {

using Kind = PointerEvent::Kind;

/// Pushes a fixed list of events per frame.
class FrameSource : public InputSource {
 public:
  std::vector<std::vector<PointerEvent>> frames;
  // Each poll uses up one inner list, and polls past the last one add nothing, so a test may step
  // on after its events have run out.
  void poll(const World&, std::vector<PointerEvent>& out) override {
    if (next_ < frames.size()) out.insert(out.end(), frames[next_].begin(), frames[next_].end());
    ++next_;
  }
  Vec2 screenSize() const override { return {540, 960}; }

 private:
  std::size_t next_ = 0;
};

struct FrameAnswer {
  // down and up tell whether a press or release happened during the frame, held the state at its
  // end. A tap inside one frame is therefore down and up but not held.
  bool down, up, held;
};

struct SequenceCase {
  const char* name;
  std::vector<std::vector<PointerEvent>> frames;
  std::vector<FrameAnswer> answers;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name << " (" << c.frames.size() << " frames)";
}

class PointerSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(PointerSequence, AnswersPerFrame) {
  const SequenceCase& c = GetParam();
  World world;
  auto source = std::make_unique<FrameSource>();
  source->frames = c.frames;
  Input& input = world.addSystem<Input>(world, std::move(source));
  for (std::size_t f = 0; f < c.answers.size(); ++f) {
    world.step(1 / 60.f);
    EXPECT_EQ(input.pointerDown(), c.answers[f].down) << "frame " << f;
    EXPECT_EQ(input.pointerUp(), c.answers[f].up) << "frame " << f;
    EXPECT_EQ(input.pointerHeld(), c.answers[f].held) << "frame " << f;
  }
}

const PointerEvent kDown{Kind::Down, {10, 20}};
const PointerEvent kUp{Kind::Up, {30, 40}};
const PointerEvent kMove{Kind::Move, {50, 60}};

// In ReleaseAndPressAgainInOneFrame the second frame answers true three times: the old press ends,
// a new one starts and is still held at the end. In RepeatedDownIsOnePress the second Down only
// leaves held true.
INSTANTIATE_TEST_SUITE_P(
    Input, PointerSequence,
    ::testing::Values(
        SequenceCase{"PressHoldRelease",
                     {{kDown}, {kMove}, {kUp}, {}},
                     {{true, false, true},
                      {false, false, true},
                      {false, true, false},
                      {false, false, false}}},
        SequenceCase{
            "TapWithinOneFrame", {{kDown, kUp}, {}}, {{true, true, false}, {false, false, false}}},
        SequenceCase{"ReleaseAndPressAgainInOneFrame",
                     {{kDown}, {kUp, kDown}},
                     {{true, false, true}, {true, true, true}}},
        SequenceCase{"RepeatedDownIsOnePress",
                     {{kDown}, {kDown}, {kUp}},
                     {{true, false, true}, {false, false, true}, {false, true, false}}},
        SequenceCase{"UpWithoutPressIsIgnored",
                     {{kUp}, {kMove}},
                     {{false, false, false}, {false, false, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Input, KeepsLastPositionAndPressPosition) {
  World world;
  auto source = std::make_unique<FrameSource>();
  // The press position must stay at {10, 20} through the move, the release and the empty frame,
  // while the pointer position goes from {50, 60} to {30, 40} and stays there.
  source->frames = {{kDown, kMove}, {kUp}, {}};
  Input& input = world.addSystem<Input>(world, std::move(source));
  world.step(1 / 60.f);
  EXPECT_EQ(input.pressPosition(), kDown.position);
  EXPECT_EQ(input.pointerPosition(), kMove.position);
  world.step(1 / 60.f);
  world.step(1 / 60.f);
  EXPECT_EQ(input.pointerPosition(), kUp.position);
  EXPECT_EQ(input.pressPosition(), kDown.position);
}

TEST(Input, DroppedEventsDoNotReachTheEventList) {
  World world;
  auto source = std::make_unique<FrameSource>();
  // The first Up has no press to end, the second Down repeats a held press and the last Up comes
  // after the release, so three of the six events are dropped and Down, Move, Up remain.
  source->frames = {{kUp, kDown, kDown, kMove, kUp, kUp}};
  Input& input = world.addSystem<Input>(world, std::move(source));
  world.step(1 / 60.f);
  std::vector<Kind> kinds;
  for (const PointerEvent& e : input.events())
    kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Down, Kind::Move, Kind::Up}));
}

/// Blocks the left half of the screen.
class LeftHalfBlocker : public PointerBlocker {
 public:
  // The comparison is strict, so x = 270 is not blocked; the test below taps at 100 and 400, one
  // on each side.
  bool blocksPointerAt(Vec2 p) const override { return p.x < 270; }
};

TEST(Input, MarksPressesThatLandOnUi) {
  World world;
  LeftHalfBlocker blocker;
  world.provide<PointerBlocker>(&blocker);
  auto script = std::make_unique<ScriptedInput>();
  // The reference is taken before ownership moves into the system, and is valid only while the
  // source lives there.
  ScriptedInput& s = *script;
  Input& input = world.addSystem<Input>(world, std::move(script));

  s.tap(0, {100, 500});
  world.step(1 / 60.f);
  ASSERT_EQ(input.events().size(), 2u);
  EXPECT_TRUE(input.events()[0].overUi);
  EXPECT_TRUE(input.pressStartedOverUi());

  // Time 0 has already passed when this tap is added, so it is due in the next step.
  s.tap(0, {400, 500});
  world.step(1 / 60.f);
  EXPECT_FALSE(input.events()[0].overUi);
  EXPECT_FALSE(input.pressStartedOverUi());
}

TEST(Input, NewSourceReleasesTheHeldPointer) {
  World world;
  auto script = std::make_unique<ScriptedInput>();
  script->push({Kind::Down, {1, 1}});
  Input& input = world.addSystem<Input>(world, std::move(script));
  world.step(1 / 60.f);
  ASSERT_TRUE(input.pointerHeld());
  auto next = std::make_unique<ScriptedInput>();
  next->push({Kind::Down, {2, 2}});
  // The old script sends no Up, so the change of source itself has to end the press.
  input.setSource(std::move(next));
  world.step(1 / 60.f);
  EXPECT_TRUE(input.pointerDown());  // not swallowed as a repeat of the old press
}

TEST(ScriptedInput, DeliversEachEventInTheFrameThatReachesItsTime) {
  World world;
  auto script = std::make_unique<ScriptedInput>();
  script->at(0.5, {Kind::Down, {1, 1}});
  script->at(1.0, {Kind::Up, {1, 1}});
  Input& input = world.addSystem<Input>(world, std::move(script));
  int downFrame = -1, upFrame = -1;
  for (int f = 1; f <= 70; ++f) {
    world.step(1 / 60.f);
    if (input.pointerDown()) downFrame = f;
    if (input.pointerUp()) upFrame = f;
  }
  // Frames count from 1, so step 30 reaches 0.5 s and step 60 reaches 1 s. As a float, 1/60 is
  // rounded slightly up, so thirty of them do not fall short of 0.5.
  EXPECT_EQ(downFrame, 30);
  EXPECT_EQ(upFrame, 60);
}

TEST(ScriptedInput, RealTimeScriptRunsWhileGameTimeStandsStill) {
  for (auto clock : {ScriptedInput::Clock::GameTime, ScriptedInput::Clock::RealTime}) {
    World world;
    world.setTimeScale(0);
    auto script = std::make_unique<ScriptedInput>(Vec2{540, 960}, clock);
    script->at(0.1, {Kind::Down, {1, 1}});
    Input& input = world.addSystem<Input>(world, std::move(script));
    bool pressed = false;
    // Twelve frames are 0.2 s of real time, past the event at 0.1 s, while game time stands at 0,
    // so only the RealTime script presses.
    for (int f = 0; f < 12; ++f) {
      world.step(1 / 60.f);
      pressed = pressed || input.pointerDown();
    }
    EXPECT_EQ(pressed, clock == ScriptedInput::Clock::RealTime);
  }
}

TEST(ScriptedInput, EventsAtTheSameTimeKeepTheirOrder) {
  World world;
  auto script = std::make_unique<ScriptedInput>();
  script->at(0, {Kind::Down, {1, 1}});
  script->at(0, {Kind::Move, {2, 2}});
  script->at(0, {Kind::Up, {3, 3}});
  Input& input = world.addSystem<Input>(world, std::move(script));
  world.step(1 / 60.f);
  ASSERT_EQ(input.events().size(), 3u);
  EXPECT_EQ(input.events()[2].kind, Kind::Up);
  EXPECT_EQ(input.pointerPosition(), (Vec2{3, 3}));
}

TEST(ScriptedInput, DragSpreadsMovesOverItsDuration) {
  World world;
  auto script = std::make_unique<ScriptedInput>();
  // Frame 1 comes before the first move and shows the start, x = 0. Frame 4 ends at about 0.067 s,
  // between the moves due at 0.05 and 0.075, so 50 appears twice.
  script->drag(0, {0, 100}, {100, 100}, 0.1, 4);
  Input& input = world.addSystem<Input>(world, std::move(script));
  std::vector<float> xs;
  for (int f = 0; f < 8; ++f) {
    world.step(1 / 60.f);
    xs.push_back(input.pointerPosition().x);
  }
  // 4 moves at 0.025 s steps: 25 at frame 2, 50 at 3, 75 at frame 5, 100 at frame 6.
  EXPECT_EQ(xs, (std::vector<float>{0, 25, 50, 50, 75, 100, 100, 100}));
  EXPECT_FALSE(input.pointerHeld());
}

}  // namespace
}  // namespace cf
