// The launch cup's control and the goal cup's count and clear check, on the real scene.

#include "game_fixture.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace cupfall::testing {
namespace {

class LaunchCup : public GameFixture {};

TEST_F(LaunchCup, PressesBeforeTheStartDelayAreIgnored) {
  start(1);
  seconds(0.9);
  press();
  frames(1);
  EXPECT_TRUE(BallMove::instance->isMove) << "not held during the first second";
  release();
  seconds(0.3);
  press();
  frames(1);
  EXPECT_FALSE(BallMove::instance->isMove) << "held once the second has passed";
}

TEST_F(LaunchCup, AfterAResetTheCupWaitsFifthOfASecond) {
  start(1);
  seconds(1.1);
  press();
  frames(1);
  release();
  seconds(1);
  GameEventManager::instance->OnFailStage(nullptr);
  seconds(0.15);
  press();
  frames(1);
  EXPECT_TRUE(BallMove::instance->isMove);
  release();
  seconds(0.1);
  press();
  frames(1);
  EXPECT_FALSE(BallMove::instance->isMove);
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
    BallMove::instance->object().setPosition({c.x, 13.5f, -1.5f});
    release();
    frames(1);
    EXPECT_FLOAT_EQ(BallMove::instance->rotDir, c.turn) << c.x;
  }
}

TEST_F(LaunchCup, BallsStayHeldDuringTheTurnAndFallAfterIt) {
  start(1);
  seconds(1.1);
  press();
  frames(1);
  release();
  frames(1);
  auto dynamicBalls = [] {
    int n = 0;
    for (cf::RigidBody* rb : BallMove::instance->myBall)
      n += rb && !rb->isKinematic();
    return n;
  };
  seconds(0.35);
  EXPECT_EQ(dynamicBalls(), 0);
  seconds(0.1);
  EXPECT_EQ(dynamicBalls(), static_cast<int>(BallMove::instance->myBall.size()));
  EXPECT_NEAR(BallMove::instance->object().eulerAngles().z, 180, 0.5f);
}

TEST_F(LaunchCup, TheCupIsTakenHoldOfOncePerAttempt) {
  start(1);
  seconds(1.1);
  press();
  frames(1);
  release();
  seconds(1);
  cf::Vec3 where = BallMove::instance->object().position();
  press();
  frames(1);
  EXPECT_TRUE(BallMove::instance->isMove);
  move({400, 430});
  release({400, 430});
  seconds(0.5);
  EXPECT_EQ(BallMove::instance->object().position(), where);
}

TEST_F(LaunchCup, ResetSweepsEveryBallBackAndFillsANewSet) {
  start(1);
  frames(1);
  GameEventManager::instance->OnFailStage(nullptr);
  frames(1);
  int inPlay = activeBalls();
  EXPECT_EQ(inPlay, UIManager::instance->GetBallCount());
  EXPECT_EQ(static_cast<int>(BallPoolingManager::instance->myBall.size()), 4000 - inPlay);
}

class GoalCup : public GameFixture {
 protected:
  void arriveMany(int n) {
    for (int i = 0; i < n; ++i)
      arrive();
  }
};

TEST_F(GoalCup, FortyNineOfFortyNineFailsFiftyOfFiftyClears) {
  for (int balls : {49, 50}) {
    start(1);
    frames(1);
    UIManager::instance->SetNewBallCount(balls);
    arriveMany(balls);
    EXPECT_TRUE(GoalCheck::instance->isClear);
    seconds(2.1);
    EXPECT_EQ(count("fail_screen"), balls == 49 ? 1 : 0) << balls;
    EXPECT_EQ(count("clear_screen"), balls == 50 ? 1 : 0) << balls;
  }
}

TEST_F(GoalCup, EachArrivalSinksTheCupAndCountsABallOnce) {
  start(1);
  frames(1);
  UIManager::instance->SetNewBallCount(1000);
  float y0 = GoalCheck::instance->object().position().y;
  BallState* first = arrive();
  GoalCheck::instance->OnTriggerEnter(*first->myCol);  // bounced out and back in
  arriveMany(119);
  EXPECT_EQ(GoalCheck::instance->currentCnt, 120);
  EXPECT_EQ(UIManager::instance->fillCnt, 120);
  EXPECT_NEAR(GoalCheck::instance->object().position().y, y0 - 6, 1e-3f);
}

TEST_F(GoalCup, TargetDropsTheCupRaisesGravityAndTheCheckEndsTheStage) {
  start(1);
  frames(1);
  auto* physics = world().system<cf::PhysicsWorld>();
  cf::Vec3 g = physics->gravity();
  UIManager::instance->SetNewBallCount(400);
  float y0 = GoalCheck::instance->object().position().y;
  arriveMany(150);
  EXPECT_NEAR(physics->gravity().y, g.y * 1.8f, 1e-3f);
  seconds(1.05);
  EXPECT_NEAR(GoalCheck::instance->object().position().y, y0 - 149 * 0.05f - 5, 1e-3f);
  EXPECT_EQ(count("goal_target"), 1);
  // Nothing falls in the box above the cup: the first check clears with the arrivals.
  EXPECT_TRUE(GoalCheck::instance->isClear);
  EXPECT_EQ(UIManager::instance->GetBallCount(), 150);
  arrive();  // ignored after the clear
  EXPECT_EQ(GoalCheck::instance->currentCnt, 150);
}

TEST_F(GoalCup, ABusyCupAtTheTargetSwitchesToTheLongStepUntilTheClear) {
  start(1);
  frames(1);
  UIManager::instance->SetNewBallCount(800);
  arriveMany(150);
  // Keep a ball falling in the box above the cup so the check waits.
  BallState* faller = BallPoolingManager::instance->GetBall();
  faller->object().setPosition(GoalCheck::instance->object().position() + cf::Vec3{0, 20, 0});
  faller->object().setActive(true);
  faller->myRb->setKinematic(true);
  seconds(1.1);
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.03f);
  faller->object().setActive(false);
  seconds(0.4);
  EXPECT_TRUE(GoalCheck::instance->isClear);
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.02f);
}

}  // namespace
}  // namespace cupfall::testing
