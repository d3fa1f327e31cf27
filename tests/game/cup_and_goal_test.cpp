// The launch cup's control and the goal cup's count and clear check, on the real scene.

#include <cmath>

#include "balls/colour_switch.h"
#include "course/brick.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "tests/game/game_fixture.h"

namespace cupfall::testing {
namespace {

class LaunchCup : public GameFixture {};

TEST_F(LaunchCup, PressesBeforeTheStartDelayAreIgnored) {
  start(1);
  seconds(0.9);
  press();
  frames(1);
  EXPECT_TRUE(parts().cup->isMove) << "not held during the first second";
  release();
  seconds(0.3);
  press();
  frames(1);
  EXPECT_FALSE(parts().cup->isMove) << "held once the second has passed";
}

TEST_F(LaunchCup, AfterAResetTheCupWaitsFifthOfASecond) {
  start(1);
  seconds(1.1);
  press();
  frames(1);
  release();
  seconds(1);
  retry();
  seconds(0.15);
  press();
  frames(1);
  EXPECT_TRUE(parts().cup->isMove);
  release();
  seconds(0.1);
  press();
  frames(1);
  EXPECT_FALSE(parts().cup->isMove);
}

TEST_F(LaunchCup, TurnDirectionFollowsTheSideAtRelease) {
  struct Case {
    float x;
    float turn;
  };
  for (Case c : {Case{0.0f, 180.0f}, Case{-0.01f, -180.0f}, Case{2.0f, 180.0f}}) {
    start(1);
    seconds(1.1);
    press();
    frames(1);
    parts().cup->object().setPosition({c.x, 13.5f, -1.5f});
    release();
    frames(1);
    EXPECT_FLOAT_EQ(parts().cup->rotDir, c.turn) << c.x;
  }
}

TEST_F(LaunchCup, BallsStayHeldDuringTheTurnAndFallAfterIt) {
  start(1);
  seconds(1.1);
  press();
  frames(1);
  release();
  frames(1);
  auto dynamicBalls = [this] {
    int n = 0;
    for (cf::RigidBody* rb : parts().cup->balls)
      n += rb && !rb->isKinematic();
    return n;
  };
  seconds(0.35);
  EXPECT_EQ(dynamicBalls(), 0);
  seconds(0.1);
  EXPECT_EQ(dynamicBalls(), static_cast<int>(parts().cup->balls.size()));
  EXPECT_NEAR(parts().cup->object().eulerAngles().z, 180, 0.5f);
}

TEST_F(LaunchCup, TheCupIsTakenHoldOfOncePerAttempt) {
  start(1);
  seconds(1.1);
  press();
  frames(1);
  release();
  seconds(1);
  cf::Vec3 where = parts().cup->object().position();
  press();
  frames(1);
  EXPECT_TRUE(parts().cup->isMove);
  move({400, 430});
  release({400, 430});
  seconds(0.5);
  EXPECT_EQ(parts().cup->object().position(), where);
}

TEST_F(LaunchCup, ResetSweepsEveryBallBackAndFillsANewSet) {
  start(1);
  frames(1);
  retry();
  frames(1);
  int inPlay = activeBalls();
  EXPECT_EQ(inPlay, run().ballsInPlay());
  EXPECT_EQ(static_cast<int>(parts().pool->freeBalls.size()), 4000 - inPlay);
}

TEST_F(LaunchCup, BallsSweptBackBeforeTheReleaseReturnToThePoolFree) {
  start(1);
  frames(1);  // the cup holds its set still until it turns
  retry();
  frames(1);
  int held = 0;
  for (BallState* ball : parts().pool->freeBalls) {
    if (auto* body = ball->object().getComponent<cf::RigidBody>(); body && body->isKinematic())
      ++held;
  }
  EXPECT_EQ(held, 0) << "a pooled ball would hang in mid-air when a brick spawns it";
}

class GoalCupTest : public GameFixture {
 protected:
  void arriveMany(int n) {
    for (int i = 0; i < n; ++i)
      arrive();
  }
};

TEST_F(GoalCupTest, FortyNineOfFortyNineFailsFiftyOfFiftyClears) {
  for (int balls : {49, 50}) {
    start(1);
    frames(1);
    setBallsInPlay(balls);
    arriveMany(balls);
    EXPECT_TRUE(parts().goal->isClear);
    seconds(2.1);
    EXPECT_EQ(count("fail_screen"), balls == 49 ? 1 : 0) << balls;
    EXPECT_EQ(count("clear_screen"), balls == 50 ? 1 : 0) << balls;
  }
}

TEST_F(GoalCupTest, EachArrivalSinksTheCupAndCountsABallOnce) {
  start(1);
  frames(1);
  setBallsInPlay(1000);
  float y0 = parts().goal->object().position().y;
  BallState* first = arrive();
  // Bounced out and back in: counted once.
  cf::Vec3 in = first->object().position();
  first->object().setPosition(in + cf::Vec3{0, 40, 0});
  frames(1);
  first->object().setPosition(in);
  frames(1);
  arriveMany(119);
  EXPECT_EQ(run().arrivals(), 120);
  EXPECT_EQ(run().arrivals(), 120);
  EXPECT_NEAR(parts().goal->object().position().y, y0 - 6, 1e-3f);
}

TEST_F(GoalCupTest, TargetDropsTheCupRaisesGravityAndTheCheckEndsTheStage) {
  start(1);
  frames(1);
  auto* physics = world().system<cf::PhysicsWorld>();
  cf::Vec3 g = physics->gravity();
  setBallsInPlay(400);
  float y0 = parts().goal->object().position().y;
  arriveMany(150);
  ASSERT_TRUE(driver->runUntil([&] { return run().arrivals() == 150; }, 1));
  EXPECT_NEAR(physics->gravity().y, g.y * 1.8f, 1e-3f);
  seconds(1.05);
  EXPECT_NEAR(parts().goal->object().position().y, y0 - 149 * 0.05f - 5, 1e-3f);
  EXPECT_EQ(count("goal_target"), 1);
  // Nothing falls in the box above the cup: the first check clears with the arrivals.
  EXPECT_TRUE(parts().goal->isClear);
  EXPECT_EQ(run().ballsInPlay(), 150);
  arrive();  // ignored after the clear
  EXPECT_EQ(run().arrivals(), 150);
}

TEST_F(GoalCupTest, ABusyCupAtTheTargetSwitchesToTheLongStepUntilTheClear) {
  start(1);
  frames(1);
  setBallsInPlay(800);
  arriveMany(150);
  // Keep a ball falling in the box above the cup so the check waits.
  BallState* faller = parts().pool->takeBall();
  faller->object().setPosition(parts().goal->object().position() + cf::Vec3{0, 20, 0});
  faller->object().setActive(true);
  faller->body->setKinematic(true);
  seconds(1.1);
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.03f);
  faller->object().setActive(false);
  seconds(0.4);
  EXPECT_TRUE(parts().goal->isClear);
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.02f);
}

// The real cup under a real load, through the physics: 450 balls poured from the last chute
// reach the burst at 300 and the coins at 300 and 400, rest below the check volume, and the
// check clears the stage once nothing falls; no counted ball is outside the cup then.
TEST_F(GoalCupTest, FourHundredFiftyBallsPouredFromTheChuteRestInTheCupAndTheCheckClears) {
  start(1);
  frames(1);
  setBallsInPlay(1000);  // more than arrive: only the check can clear
  GoalCup& cup = *parts().goal;
  const cf::Vec3 chuteExit = cup.object().position() + cf::Vec3{0, 7.3f, 0};
  const float slots[] = {-1.6f, -0.8f, 0, 0.8f, 1.6f};
  int poured = 0;
  for (int f = 0; poured < 450; ++f) {
    if (f % 4 == 0) {
      for (float x : slots) {
        BallState* b = parts().pool->takeBall();
        b->object().setPosition(chuteExit + cf::Vec3{x + 0.1f * static_cast<float>(f % 3), 0, 0});
        b->object().setActive(true);
        b->body->setVelocity({0, -8, 0});
        ++poured;
      }
    }
    frames(1);
  }
  for (int f = 0; f < 60 * 30 && !cup.isClear; ++f)
    frames(1);
  ASSERT_TRUE(cup.isClear) << "the check never cleared";
  const std::string clear = events("clear_action").back();
  EXPECT_NE(clear.find("\"cause\":\"check\""), std::string::npos) << clear;
  EXPECT_EQ(run().arrivals(), 450);
  EXPECT_EQ(run().ballsInPlay(), 450);
  EXPECT_EQ(run().coins(), 4) << "coins at 50, 150, 300 and 400";
  // Every counted ball lies in the cup (the bucket is 22 wide, its floor 30 below the origin).
  const cf::SceneObject& parent = *parts().pool->ballParent;
  int inCup = 0;
  for (int i = 0; i < parent.childCount(); ++i) {
    const cf::SceneObject* o = parent.child(i);
    const BallState* b = o->getComponent<BallState>();
    if (!o->activeSelf() || !b || !b->inGoal()) continue;
    cf::Vec3 p = o->position() - cup.object().position();
    bool inside = std::abs(p.x) < 11 && p.y > -30 && p.y < GoalCup::kCheckHeight - 15;
    EXPECT_TRUE(inside) << "a counted ball at " << p.x << ", " << p.y;
    inCup += inside;
  }
  EXPECT_EQ(inCup, 450);
}

// The stall watch on a released attempt. A ball beside the course that keeps coming lower,
// however slowly, holds the stage open; one that only jitters where it is does not, and the
// stage then ends with the trace telling how many balls were lost and where.
TEST_F(GoalCupTest, TheStallWatchWaitsForBallsComingLowerAndEndsAStageOfJitteringBalls) {
  start(1);
  seconds(1.1);
  press();
  frames(1);
  release();
  setBallsInPlay(1000);  // the stage's own balls never complete it
  BallState* slow = parts().pool->takeBall();
  slow->object().setActive(true);
  slow->body->setKinematic(true);
  cf::Vec3 at{30, -20, -1.5f};
  // Slower than any speed cut-off: 0.2 units a second for 30 s.
  for (int f = 0; f < 60 * 30; ++f) {
    at.y -= 0.2f / 60;
    slow->object().setPosition(at);
    frames(1);
  }
  EXPECT_EQ(count("stall"), 0) << "a ball coming lower is in flight";
  EXPECT_TRUE(session->stageEnds().empty());
  // Now it jitters by 0.1 at 0.4 units a second, also faster than any cut-off.
  const int balls = run().ballsInPlay();
  int f = 0;
  for (; f < 60 * 10 && session->stageEnds().empty(); ++f) {
    slow->object().setPosition(at + cf::Vec3{0, (f / 15) % 2 ? 0.1f : 0.0f, 0});
    frames(1);
  }
  ASSERT_EQ(count("stall"), 1) << "jittering balls never end the stage";
  EXPECT_LT(f, 60 * 6);
  const std::string stall = events("stall")[0];
  int arrivals = run().arrivals();
  EXPECT_NE(stall.find("\"lost\":" + std::to_string(balls - arrivals)), std::string::npos) << stall;
  EXPECT_NE(stall.find("off course: 1"), std::string::npos) << stall;
  EXPECT_NE(events("clear_action").back().find("\"cause\":\"stall\""), std::string::npos);
}

// Balls a brick of the last section holds for release keep the stage open while nothing else
// moves, as long as the release may yet come; a release blocked for good by balls jammed above
// the brick ends the stage too, and the trace names the queued balls.
TEST_F(GoalCupTest, BallsQueuedForReleaseHoldTheStallWatchUntilTheirReleaseIsBlockedForGood) {
  start(1);
  seconds(1.2);  // the layout has marked the last section
  press();
  frames(1);
  release();
  seconds(0.6);
  // The launched balls leave play at once, as a catcher would take them.
  cf::SceneObject& parent = *parts().pool->ballParent;
  for (int i = 0; i < parent.childCount(); ++i) {
    auto* b = parent.child(i)->getComponent<BallState>();
    if (!b || !b->object().activeSelf()) continue;
    parts().pool->returnBall(b);
    b->object().setActive(false);
  }
  setBallsInPlay(1000);
  auto held = [this](cf::Vec3 at) {
    BallState* b = parts().pool->takeBall();
    b->object().setPosition(at);
    b->object().setActive(true);
    b->body->setKinematic(true);
    return b;
  };
  cf::SceneObject* row = parts().layout->sections[2]->brickRow();
  Brick& brick = *row->child(0)->getComponent<Brick>();
  brick.isDefault = parts().colours->showsFirstColour();
  // 21 balls jammed above the brick keep its release waiting.
  float y = brick.object().position().y + 10;
  for (int i = 0; i < 21; ++i)
    held({-5.0f + 0.5f * static_cast<float>(i), y, -1.5f});
  frames(1);
  // A ball of the brick's level let go inside it: the physics step reports it entering; held
  // there, it never leaves, so it spawns nothing that would move.
  BallState* passing = driver->launchBall(brick.object().position(), brick.sectionIndex, {});
  frames(1);
  passing->body->setKinematic(true);
  ASSERT_TRUE(brick.isOverCnt);
  ASSERT_EQ(brick.delayBallCnt, 1);

  seconds(StallWatch::kBlockedReleaseSeconds - 1);
  EXPECT_EQ(count("stall"), 0) << "balls queued for release are still to come";
  seconds(2);
  ASSERT_EQ(count("stall"), 1);
  EXPECT_NE(events("stall")[0].find("queued: 1"), std::string::npos) << events("stall")[0];
}

}  // namespace
}  // namespace cupfall::testing
