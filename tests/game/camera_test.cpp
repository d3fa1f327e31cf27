// The camera director on the real scene: follow cameras taking turns, the blend times after a
// reset and after a pour, the goal camera, and the course triggers that fire once per stage.

#include "course/brick.h"
#include "platform/camera/virtual_camera.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "presentation/camera_rig.h"
#include "presentation/camera_trigger.h"
#include "presentation/screen_place_watch.h"
#include "presentation/view_framing.h"
#include "tests/game/game_fixture.h"

namespace cupfall::testing {
namespace {

class Camera : public GameFixture {
 protected:
  CameraRig& director() { return *parts().director; }
  cf::CameraBrain& brain() { return *director().brain; }
  cf::VirtualCamera& cam(int i) { return *director().cams[static_cast<std::size_t>(i)]; }
  /// Index of the camera the brain shows, -1 if none of the director's.
  int live() {
    for (int i = 0; i < 3; ++i) {
      if (brain().liveCamera() == &cam(i)) return i;
    }
    return -1;
  }
  /// A ball held still beside the course, away from every trigger. No brick acts on its level,
  /// so that it crosses a brick row as a hand-over's ball and nothing more.
  cf::SceneObject* newBall() {
    BallState* ball = parts().pool->takeBall();
    ball->setLevel(kPassingLevel);
    ball->object().setPosition({30, -30, -1.5f});
    ball->object().setActive(true);
    hold(ball->object(), true);
    return &ball->object();
  }
  static void hold(cf::SceneObject& ball, bool still) {
    ball.getComponent<cf::RigidBody>()->setKinematic(still);
  }
  /// A level beyond every section index.
  static constexpr int kPassingLevel = 99;
  /// Hands the view to a fresh ball through the trigger of section `i`, as the first ball to
  /// cross it would: the blend time the brain used.
  float handOver(int i) {
    throughTrigger(trigger(i));
    frames(1);
    return brain().blendDuration();
  }
  /// The camera trigger of section `i` of the laid-out course.
  CameraTrigger& trigger(int i) {
    cf::SceneObject* row = parts().layout->sections[static_cast<std::size_t>(i)]->brickRow();
    return *row->child(row->childCount() - 1)->getComponent<CameraTrigger>();
  }
  /// A fresh ball let go inside trigger `t`: the physics step reports it entering. The ball is
  /// held still again right after, well before the next trigger.
  cf::SceneObject* throughTrigger(CameraTrigger& t) {
    cf::SceneObject* ball = newBall();
    ball->setPosition(t.object().position());
    hold(*ball, false);
    frames(1);
    hold(*ball, true);
    return ball;
  }
  static bool open(CameraTrigger& t) {
    return t.object().getComponent<cf::BoxCollider>()->enabled();
  }
};

TEST_F(Camera, TheViewFollowsTheFirstBallDownAndEndsOnTheGoal) {
  start(1);
  seconds(1.1);
  // Every brick lets the balls pass, so that they reach the goal without colour taps.
  for (CourseSection* section : parts().layout->sections) {
    cf::SceneObject* row = section->brickRow();
    for (int i = 0; row && i < row->childCount(); ++i) {
      if (auto* brick = row->child(i)->getComponent<Brick>()) brick->isDefault = true;
    }
  }
  press();
  frames(1);
  release();
  int sections = parts().layout->sectionCount(1);
  for (int f = 0; f < 60 * 20 && live() != 2; ++f)
    frames(1);
  ASSERT_EQ(live(), 2) << "the last section's trigger makes the goal camera live";
  for (int i = 0; i < sections; ++i)
    EXPECT_FALSE(open(trigger(i))) << "section " << i + 1 << " handed the view on";
  cf::SceneObject* ball = director().followBody();
  ASSERT_NE(ball, nullptr);
  EXPECT_TRUE(ball->hasTag("Ball"));
}

TEST_F(Camera, ChangesOfTargetAlternateTheFollowCameras) {
  start(1);
  frames(2);
  int first = live();  // the launch cup's hand-over to its first ball
  ASSERT_TRUE(first == 0 || first == 1);
  cf::SceneObject* firstBall = director().followBody();
  for (int k = 1; k <= 3; ++k) {
    cf::SceneObject* left = director().followBody();
    // A section's trigger each, before the layout marks the last one for the goal camera.
    cf::SceneObject* ball = throughTrigger(trigger(k - 1));
    int expected = (first + k) % 2;
    EXPECT_EQ(live(), expected) << "change " << k;
    EXPECT_EQ(cam(expected).follow, ball);
    EXPECT_EQ(cam(1 - expected).follow, left) << "the camera left behind keeps its target";
    EXPECT_FALSE(cam(1 - expected).isActive());
  }
  EXPECT_NE(director().followBody(), firstBall);
}

TEST_F(Camera, AfterAResetHandOversCutForAThirdOfASecondThenBlend) {
  struct Case {
    double after;  // seconds after the reset
    float blend;
  };
  for (Case c : {Case{0.0, 0.0f}, Case{0.2, 0.0f}, Case{0.4, 1.5f}, Case{3.0, 1.5f}}) {
    start(1);
    seconds(1);
    retry();
    if (c.after == 0) {
      // The launch cup's own hand-over, inside the reset.
      frames(1);
      EXPECT_FLOAT_EQ(brain().blendDuration(), 0) << "reset hand-over is a cut";
      continue;
    }
    seconds(c.after);
    EXPECT_FLOAT_EQ(handOver(0), c.blend) << c.after << " s after the reset";
  }
}

TEST_F(Camera, AfterAPourTheQuickBlendLastsUntilSixTenthsAfterTheNextHandOver) {
  struct Case {
    double secondAfter;  // seconds from the first hand-over after the pour to the second
    float secondBlend;
  };
  for (Case c : {Case{0.3, 0.6f}, Case{0.5, 0.6f}, Case{0.7, 1.5f}}) {
    start(1);
    seconds(1);
    // Started by hand: a relay cup's spray starts it (the relay cup tests drive that, filling
    // and tipping a cup); here only the timing of the hand-overs after it matters.
    director().nextCupCameraDelay();
    seconds(2);  // the pour lasts: the quick blend waits for the next change of target
    EXPECT_FLOAT_EQ(handOver(0), 0.6f);
    seconds(c.secondAfter - 1.0 / 60);
    EXPECT_FLOAT_EQ(handOver(1), c.secondBlend) << c.secondAfter << " s after";
    EXPECT_FALSE(director().nextCup);
  }
}

TEST_F(Camera, GoalCameraStaysLiveAndParksTheFollowCamerasTwoSecondsOn) {
  start(1);
  seconds(1.2);  // the layout marks the last section after 1 s
  int last = parts().layout->sectionCount(1) - 1;
  ASSERT_TRUE(trigger(last).isLast);
  cf::SceneObject* ball = throughTrigger(trigger(last));
  frames(1);
  EXPECT_EQ(live(), 2);
  EXPECT_EQ(director().followBody(), ball) << "a follow camera takes the ball behind it";
  seconds(1);
  handOver(0);
  EXPECT_EQ(live(), 2) << "later hand-overs stay behind the goal camera";
  seconds(1.05);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(cam(i).follow, nullptr);
    EXPECT_EQ(cam(i).object().position(), director().camStartPos[static_cast<std::size_t>(i)]);
  }
  retry();
  frames(1);
  EXPECT_FALSE(cam(2).isActive());
  EXPECT_TRUE(live() == 0 || live() == 1);
  EXPECT_FLOAT_EQ(brain().blendDuration(), 0) << "the reset cuts from the parked camera";
  EXPECT_FALSE(trigger(last).isLast) << "cleared until the layout marks it again";
  EXPECT_TRUE(open(trigger(last)));
}

TEST_F(Camera, ALastTriggerUnderALiveGoalCameraDoesNotRestartItsTwoSeconds) {
  start(1);
  seconds(1.2);
  int last = parts().layout->sectionCount(1) - 1;
  // Started by hand: in play the goal camera comes only from the attempt's one last trigger,
  // which closes as it fires, and the reset that opens it again turns the goal camera off.
  director().goalCamera();
  seconds(1.5);
  throughTrigger(trigger(last));
  seconds(0.6);  // 2.1 s after the goal camera: parked
  EXPECT_EQ(director().followBody(), nullptr);
  cf::SceneObject* later = throughTrigger(trigger(0));
  seconds(1.5);  // a restarted wait would end 3.5 s after the goal camera
  EXPECT_EQ(director().followBody(), later);
}

TEST_F(Camera, AResetDropsTheGoalCamerasParkingWait) {
  start(1);
  seconds(1.2);  // the layout marks the last section after 1 s
  throughTrigger(trigger(parts().layout->sectionCount(1) - 1));
  frames(1);
  ASSERT_EQ(live(), 2);
  seconds(1);
  retry();  // the launch cup hands the view to its new first ball
  cf::SceneObject* first = director().followBody();
  seconds(1.5);
  EXPECT_EQ(director().followBody(), first);
  EXPECT_NE(first, nullptr);
}

TEST_F(Camera, ACourseTriggerHandsTheViewToTheFirstBallOnlyUntilTheReset) {
  start(1);
  seconds(1.2);
  CameraTrigger& top = trigger(0);
  cf::Vec3 above = top.object().position() + cf::Vec3{3, 1.5f, 0};
  auto drop = [&] {
    cf::SceneObject* ball = newBall();
    ball->setPosition(above);
    hold(*ball, false);
    seconds(0.6);
    hold(*ball, true);  // well before the next section's trigger
    return ball;
  };
  int before = live();
  drop();
  EXPECT_FALSE(open(top));
  int camera = live();
  EXPECT_NE(camera, before) << "the trigger handed the view over";
  drop();
  EXPECT_EQ(live(), camera) << "a closed trigger changes nothing";
  retry();
  frames(1);
  EXPECT_TRUE(open(top));
  seconds(1.2);
  before = live();
  drop();
  EXPECT_NE(live(), before) << "reopened by the reset";
}

TEST_F(Camera, TheLiveFollowCameraMovesOnToABallThatOvertakesItsTarget) {
  start(1);
  seconds(1.2);
  cf::SceneObject* slow = throughTrigger(trigger(0));
  slow->setPosition({0, -10, -1.5f});
  frames(1);
  cf::SceneObject* fast = newBall();
  fast->setPosition({1, -12, -1.5f});
  frames(1);
  EXPECT_EQ(director().followBody(), slow) << "a ball held still is not falling ahead";
  hold(*fast, false);
  frames(2);
  EXPECT_EQ(director().followBody(), fast);
}

TEST_F(Camera, OfBallsFallingLevelTheCameraTakesTheOneFirstAmongTheCupsBalls) {
  start(1);
  seconds(1.2);
  cf::SceneObject* slow = throughTrigger(trigger(0));
  slow->setPosition({0, -10, -1.5f});
  frames(1);
  cf::SceneObject* a = newBall();
  cf::SceneObject* b = newBall();
  // The cup's balls in an order other than the pool's: the ball the pool made first goes last.
  const auto& made = parts().pool->balls;
  const auto madeAt = [&](cf::SceneObject* o) {
    return std::find_if(made.begin(), made.end(), [o](BallState* s) { return &s->object() == o; });
  };
  cf::SceneObject* madeFirst = madeAt(a) < madeAt(b) ? a : b;
  cf::SceneObject* expected = madeFirst == a ? b : a;
  cf::SceneObject* cup = madeFirst->parent();
  madeFirst->setParent(nullptr);
  madeFirst->setParent(cup);
  a->setPosition({20, -30, -1.5f});
  b->setPosition({25, -30, -1.5f});
  hold(*a, false);
  hold(*b, false);
  frames(2);
  ASSERT_EQ(a->position().y, b->position().y) << "the two balls fall level";
  EXPECT_EQ(director().followBody(), expected);
}

// While a full relay cup waits to be poured the view stays on it, whichever ball crosses a
// trigger meanwhile (one that missed the cup); once it pours, the triggers hand the view on.
TEST_F(Camera, AFullRelayCupKeepsTheViewUntilItPours) {
  start(1);
  seconds(1.2);
  cf::SceneObject& cup = world().create("Full Cup");
  cup.setPosition({0, -20, -1.5f});
  stageRunOf(world()).relayFilled.raise(&cup);
  frames(1);
  ASSERT_EQ(director().followBody(), &cup);
  EXPECT_FLOAT_EQ(brain().blendDuration(), CameraRig::kNextCupBlend) << "in view as it sinks";
  handOver(0);
  EXPECT_EQ(director().followBody(), &cup) << "a ball that missed the cup";
  EXPECT_FALSE(open(trigger(0))) << "the trigger still fired once";
  stageRunOf(world()).relaySpraying.raise();
  handOver(1);
  ASSERT_NE(director().followBody(), &cup);
  EXPECT_TRUE(director().followBody()->hasTag("Ball"));
}

// On every screen shape the followed target stands at its share of the screen's height under
// the HUD's band, and a wide screen shows less course in height than a tall one.
TEST_F(Camera, TheFollowedTargetStandsUnderTheHudOnEveryScreenShape) {
  struct Case {
    cf::Vec2 screen;
    float height;  // the target's wanted share of the screen's height
  };
  const ViewFraming defaults;
  const Case cases[] = {{{540, 960}, defaults.targetHeight},
                        {{360, 640}, defaults.targetHeight},
                        {{960, 540}, defaults.landscapeHeight},
                        {{1920, 600}, defaults.landscapeHeight}};
  float tallFov = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y)));
    configure = [&](SessionOptions& o) { o.screen = c.screen; };
    start(1);
    seconds(1.2);  // the launch cup's first ball has the view, with the cut after the reset
    cf::SceneObject* target = director().followBody();
    ASSERT_NE(target, nullptr);
    auto at = screenShare(director(), target->position(), c.screen);
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(at->y, c.height, 0.01f);
    EXPECT_NEAR(at->x, 0.5f, 0.05f);
    ScreenBox cup = screenBoxOf(director(), *parts().pool->ballParent, c.screen);
    EXPECT_GE(cup.bottom, 0);
    EXPECT_LT(cup.top, 1 - 170.0f / 960) << "the launch cup under the HUD's band";
    if (c.screen.x < c.screen.y) tallFov = brain().verticalFov();
    if (c.screen.x > c.screen.y) {
      EXPECT_LT(brain().verticalFov(), tallFov);
    }
  }
}

}  // namespace
}  // namespace cupfall::testing
