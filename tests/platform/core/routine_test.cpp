// Timed routines: waits measured in frames, real time, stopping and deactivation.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/world.h"

namespace cf {
namespace {

// Routines on a test component note the frame number at each step they reach, and the tests check
// how many marks there are or how far apart they lie. Starting a routine runs it up to its first
// wait at once, so a mark before that wait needs no frame; later marks need the world to be
// stepped. Stopping a routine or deactivating its object ends it for good, while disabling just
// the component does not.
constexpr float kFrame = 1.0f / 60.0f;

class Host : public ComponentOf<Host> {
 public:
  std::vector<std::uint64_t> marks;  // frame numbers at which steps ran

  void mark() { marks.push_back(world().time().frameCount); }

  // Leaves count + 1 marks when it runs to its end: one at the start and one after each wait.
  Routine Steps(float seconds, int count) {
    mark();
    for (int i = 0; i < count; ++i) {
      co_await Wait{seconds};
      mark();
    }
  }
  Routine RealSteps(float seconds) {
    mark();
    co_await WaitRealtime{seconds};
    mark();
  }
  // Makes no mark before the first wait, so the first one belongs to the following frame.
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await nextFrame;
      mark();
    }
  }
  Routine StopsItself() {
    mark();
    co_await nextFrame;
    // The name has to match the one given to startRoutine.
    stopRoutine("self");
    mark();  // the current step still finishes
    co_await nextFrame;
    mark();  // never reached
  }
  Routine DeactivatesOwnObject() {
    co_await nextFrame;
    object().setActive(false);
    mark();
    co_await nextFrame;
    mark();  // never reached
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { host = &world.create("host").addComponent<Host>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      world.step(kFrame);
  }
  World world;
  Host* host = nullptr;
};

TEST_F(RoutineTest, GameTimeWaitsLastWholeFrames) {
  struct Case {
    float seconds;
    std::uint64_t framesPerWait;
  };
  // At 60 frames a second 0.05 s is 3 frames and 0.5 s is 30; a wait of zero still takes one
  // frame.
  const Case cases[] = {{0.5f, 30}, {0.05f, 3}, {0.1f, 6}, {1.0f, 60}, {0.0f, 1}};
  for (const Case& c : cases) {
    World w;
    Host& h = w.create("h").addComponent<Host>();
    w.step(kFrame);  // frame 1: started inside the frame loop's time
    h.startRoutine(h.Steps(c.seconds, 3));
    // The longest case needs 3 waits of 60 frames, 180 in all.
    for (int i = 0; i < 200; ++i)
      w.step(kFrame);
    ASSERT_EQ(h.marks.size(), 4u) << c.seconds;
    for (std::size_t i = 1; i < h.marks.size(); ++i) {
      EXPECT_EQ(h.marks[i] - h.marks[i - 1], c.framesPerWait) << c.seconds << " step " << i;
    }
  }
}

TEST_F(RoutineTest, RoutineRunsAtOnceUpToItsFirstWait) {
  host->startRoutine(host->Steps(1, 1));
  EXPECT_EQ(host->marks.size(), 1u);
}

TEST_F(RoutineTest, TimeScaleZeroHoldsGameWaitsButNotRealWaits) {
  host->startRoutine(host->Steps(0.5f, 1));
  host->startRoutine(host->RealSteps(0.5f));
  world.setTimeScale(0);
  // These 60 frames are one second of real time, well past the 0.5 s wait, while no game time
  // passes.
  frames(60);
  EXPECT_EQ(host->marks.size(), 3u);  // both first steps, then the real-time wait's second
  world.setTimeScale(1);
  // 30 frames make up the 0.5 s of game time, with one to spare.
  frames(31);
  EXPECT_EQ(host->marks.size(), 4u);
}

TEST_F(RoutineTest, NextFrameWaitsExactlyOneFrame) {
  frames(1);
  host->startRoutine(host->Frames(3));
  frames(3);
  // The routine starts after frame 1, so its three waits end in frames 2, 3 and 4.
  EXPECT_EQ(host->marks, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST_F(RoutineTest, StopByNameEndsOnlyThatRoutine) {
  host->startRoutine(host->Steps(0.1f, 10), "a");
  host->startRoutine(host->Steps(0.1f, 10), "b");
  EXPECT_TRUE(host->isRoutineRunning("a"));
  frames(6);
  host->stopRoutine("a");
  EXPECT_FALSE(host->isRoutineRunning("a"));
  std::size_t before = host->marks.size();
  // A wait of 0.1 s lasts 6 frames, so this window holds exactly one step of each routine still
  // running.
  frames(6);
  EXPECT_EQ(host->marks.size(), before + 1);  // only b went on
}

TEST_F(RoutineTest, StopAllEndsEveryRoutine) {
  host->startRoutine(host->Steps(0.1f, 10));
  host->startRoutine(host->Frames(10));
  host->stopAllRoutines();
  std::size_t before = host->marks.size();
  frames(20);
  EXPECT_EQ(host->marks.size(), before);
}

TEST_F(RoutineTest, ARoutineCanStopItselfMidStep) {
  host->startRoutine(host->StopsItself(), "self");
  frames(5);
  EXPECT_EQ(host->marks.size(), 2u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesAndReactivationDoesNotResumeThem) {
  host->startRoutine(host->DeactivatesOwnObject());
  frames(3);
  EXPECT_EQ(host->marks.size(), 1u);
  host->object().setActive(true);
  frames(3);
  // The single mark is the one made in the step that switched the object off.
  EXPECT_EQ(host->marks.size(), 1u);
}

TEST_F(RoutineTest, AncestorDeactivationEndsRoutines) {
  SceneObject& parent = world.create("parent");
  host->object().setParent(&parent);
  host->startRoutine(host->Steps(0.1f, 5));
  parent.setActive(false);
  // No frame passes between off and on, so the deactivation itself has to end the routine.
  parent.setActive(true);
  frames(60);
  EXPECT_EQ(host->marks.size(), 1u);
}

TEST_F(RoutineTest, DisablingTheComponentKeepsRoutinesRunning) {
  host->startRoutine(host->Steps(0.1f, 1));
  host->setEnabled(false);
  frames(7);
  EXPECT_EQ(host->marks.size(), 2u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNotRun) {
  host->object().setActive(false);
  RoutineHandle h = host->startRoutine(host->Steps(0.1f, 1));
  EXPECT_FALSE(h.running());
  // Not even the part before the first wait has run.
  EXPECT_TRUE(host->marks.empty());
}

TEST_F(RoutineTest, DestroyedComponentLeavesNoRoutineBehind) {
  host->startRoutine(host->Steps(0.1f, 5));
  world.destroy(host->object());
  frames(30);
  EXPECT_EQ(world.routines().count(), 0u);
}

}  // namespace
}  // namespace cf
