// The tutorial on the real scene: the colour hint's freeze and its second of real time, the two
// volumes that call it, the drag hint at every stage start, and the hint animations' rest poses.

#include <cmath>

#include "balls/colour_switch.h"
#include "platform/physics/box_collider.h"
#include "tests/game/game_fixture.h"
#include "ui/looping_animation.h"
#include "ui/tutorial.h"

namespace cupfall::testing {
namespace {

// Plays the first stage up to falling balls and then stages the colour lesson by hand. A test
// calls launch(), places a volume with addVolume(), runs a frame, and drops a ball in with
// ballEnters(); frozen(), colourHintUp() and armed() then tell what the volume did. tap() answers
// the hint. Volumes are added after the start because they belong to the running scene.
class TutorialTest : public GameFixture {
 protected:
  Tutorial& tutorial() { return *parts().tutorial; }
  ColourSwitch& colours() { return *parts().colours; }

  /// A colour-hint volume like the first stage's, beside the course.
  TutorialCaller& addVolume(bool second) {
    cf::SceneObject& o = world().create(second ? "Second Volume" : "First Volume");
    // The object stays inactive until the trigger, `isSecond` and `tutorial` are set, so the
    // volume first becomes active with all of them in place.
    o.setActive(false);
    o.addComponent<cf::BoxCollider>().setTrigger(true);
    auto& volume = o.addComponent<TutorialCaller>();
    volume.isSecond = second;
    volume.tutorial = parts().tutorial;
    o.setActive(true);
    return *o.getComponent<TutorialCaller>();
  }
  // A volume can be closed by its collider or by its object, so both are checked.
  // activeInHierarchy also counts parents: a volume under a hidden pattern is not armed even if
  // its own switch is on.
  static bool armed(TutorialCaller& v) {
    return v.object().activeInHierarchy() && v.object().getComponent<cf::BoxCollider>()->enabled();
  }
  /// A ball from the pool let go inside the volume: the next physics step reports it entering.
  void ballEnters(TutorialCaller& v) {
    // A failed ASSERT leaves only this helper, and the calling test goes on, so a missing ball
    // also shows up in the expectations that follow.
    ASSERT_NE(driver->launchBall(v.object().position(), 0, {}), nullptr);
    frames(1);
  }
  // Press and release each get a frame of their own, so the game sees both steps of the touch. A
  // tap therefore also moves time on by two frames.
  void tap() {
    press();
    frames(1);
    release();
    frames(1);
  }
  /// First stage, the cup dragged and tipped: the balls fall with the colour taps off.
  void launch() {
    start(0);
    seconds(1.1);
    tap();
    seconds(0.6);
  }
  // The freeze is read from the world's time scale, so it shows whether the game stands still
  // regardless of what the hint on screen does.
  bool frozen() { return world().timeScale() == 0; }
  bool colourHintUp() { return tutorial().colorTutoSet->activeSelf(); }
};

TEST_F(TutorialTest, TheFreezeIgnoresTapsForOneRealSecondAndTheNextTapChangesTheColourOnce) {
  launch();
  TutorialCaller& volume = addVolume(false);
  frames(1);
  ASSERT_FALSE(colours().isStart) << "first stage: taps stay off after the release";
  ballEnters(volume);
  // Taken once the freeze has begun, so the later comparison covers only frozen time.
  double gameTime = world().time().time;
  EXPECT_TRUE(frozen());
  EXPECT_TRUE(colourHintUp());
  EXPECT_FALSE(armed(volume)) << "fires once";

  // Half a second is well inside the locked second, so this tap must change neither the freeze nor
  // the colour.
  seconds(0.5);
  tap();
  EXPECT_TRUE(frozen()) << "a tap half a second in does nothing";
  EXPECT_TRUE(colours().isDefaultColor);

  // With the first half second and the two frames of the early tap, this passes one real second,
  // so the next tap counts.
  seconds(0.5);
  EXPECT_EQ(world().time().time, gameTime) << "game time stands still during the freeze";
  tap();
  EXPECT_FALSE(frozen());
  EXPECT_FALSE(colourHintUp());
  EXPECT_FALSE(colours().isDefaultColor) << "the tap changes the colour";
  EXPECT_TRUE(colours().isStart) << "and turns the colour taps on";
  // A tap handled twice would turn the colour back. The short wait gives a second change time to
  // show before the count is checked.
  seconds(0.2);
  EXPECT_FALSE(colours().isDefaultColor) << "exactly once";
  EXPECT_EQ(count("colour_switch"), 1);
}

TEST_F(TutorialTest, TheFirstStagesFallingBallsMeetTheLessonTwiceWhenTheFirstTapTurnsTheColour) {
  launch();
  // Runs until a volume freezes the game, for at most 900 frames, so a lesson that never comes
  // fails the test instead of hanging it. If the game is already frozen it returns true at once.
  auto fallUntilFrozen = [&] {
    for (int f = 0; f < 60 * 15 && !frozen(); ++f)
      frames(1);
    return frozen();
  };
  ASSERT_TRUE(fallUntilFrozen()) << "the first volume";
  // Longer than the locked second, so the tap is accepted and the balls fall on in the other
  // colour.
  seconds(1.1);
  tap();
  ASSERT_FALSE(colours().isDefaultColor);
  EXPECT_TRUE(fallUntilFrozen()) << "the second volume, balls in the other colour";
  // Two hints must have been counted, which shows that the second freeze is a new one and not the
  // first still standing.
  EXPECT_EQ(count("colour_hint"), 2);
}

TEST_F(TutorialTest, ASceneReloadDuringTheFreezeLeavesTheNewSceneRunning) {
  launch();
  TutorialCaller& volume = addVolume(false);
  frames(1);
  ballEnters(volume);
  seconds(0.5);
  ASSERT_TRUE(frozen());
  // The reload comes while the time scale is 0. If that value carried over, the new scene would
  // start with its game time standing still.
  parts().hud->reloadScene();  // the developer's restart
  frames(2);
  EXPECT_FALSE(frozen());
}

TEST_F(TutorialTest, TheSecondVolumeAsksAgainOnlyIfTheBallsShowTheOtherColour) {
  struct Case {
    bool otherColour;
    bool freezes;
  };
  // The same volume is tried with the balls in their first colour, where it must let them pass,
  // and in the other colour, where it must freeze the game.
  for (Case c : {Case{false, false}, Case{true, true}}) {
    launch();
    TutorialCaller& second = addVolume(true);
    frames(1);
    // The colour is switched directly because taps do not change it yet at this point of the first
    // stage.
    if (c.otherColour) colours().switchColour();
    seconds(0.2);
    ballEnters(second);
    EXPECT_EQ(frozen(), c.freezes) << "other colour: " << c.otherColour;
    EXPECT_EQ(colourHintUp(), c.freezes);
    // The volume is used up by the ball even when it shows no hint, so it cannot ask later in the
    // same attempt.
    EXPECT_FALSE(armed(second)) << "closed either way";
  }
}

TEST_F(TutorialTest, AResetAtTheFirstStageReArmsTheVolumesAndALaterStageSwitchesThemOff) {
  launch();
  TutorialCaller& first = addVolume(false);
  TutorialCaller& second = addVolume(true);
  frames(1);
  ballEnters(first);
  seconds(1.1);
  // This tap ends the first freeze and also turns the colour, which the second volume needs in
  // order to ask at all.
  tap();
  ballEnters(second);
  seconds(1.1);
  tap();
  // Both volumes must be closed here, or the check after the retry would pass without anything
  // being armed again.
  ASSERT_FALSE(armed(first));
  ASSERT_FALSE(armed(second));

  retry();  // retry at stage 0
  frames(1);
  EXPECT_TRUE(armed(first));
  EXPECT_TRUE(armed(second));

  clearAndAdvance();  // on to stage 1
  frames(1);
  // On a later stage the objects themselves are switched off, so activeSelf is checked rather than
  // armed().
  EXPECT_FALSE(first.object().activeSelf());
  EXPECT_FALSE(second.object().activeSelf());
}

TEST_F(TutorialTest, ARetryAfterTheGoalHidTheUpperPatternsStillReArmsTheLesson) {
  start(0);
  frames(1);
  // This test needs the scene's own volume, because one made by addVolume() has no pattern above
  // it that could be hidden.
  cf::SceneObject* hint = world().find("Colour Hint 1");
  ASSERT_NE(hint, nullptr);
  TutorialCaller& volume = *hint->getComponent<TutorialCaller>();
  ballEnters(volume);
  seconds(1.1);
  tap();
  ASSERT_FALSE(armed(volume));
  // The first arrival in the goal hides every pattern but the last section's.
  parts().layout->hideUpperPatterns();
  // Confirms that hiding the patterns took the volume with it, so the retry has to bring back a
  // volume that was inactive when the reset began.
  ASSERT_FALSE(hint->activeInHierarchy());
  retry();
  frames(1);
  EXPECT_TRUE(armed(volume)) << "without the lesson no tap turns the colour on stage 0";
}

TEST_F(TutorialTest, VolumesSwitchThemselvesOffFromStageTwentyOneWhenFirstActive) {
  for (int stage : {20, 21, 30}) {
    start(stage);
    frames(1);
    // The volume is created after the stage has started, so it has to find out the stage number
    // when it first becomes active; no reset reaches it beforehand.
    TutorialCaller& volume = addVolume(false);
    frames(1);
    // The limit is read from the stage rules. With a first drawn stage of 21, the volume stays on
    // at 20 and goes off at 21 and 30.
    EXPECT_EQ(volume.object().activeSelf(), stage < run().firstDrawnStage()) << stage;
  }
}

TEST_F(TutorialTest, TheDragHintIsUpAtEveryStageStartUntilTheFirstTouch) {
  start(0);
  frames(1);
  // The reference is kept over a retry and a stage change, which works because both go on in the
  // same scene.
  cf::SceneObject& hint = *tutorial().firstTutoSet;
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_TRUE(hint.activeSelf()) << "attempt " << attempt;
    seconds(1.1);
    press();
    frames(1);
    // Checked before the release, so it is the press that must hide the hint.
    EXPECT_FALSE(hint.activeSelf()) << "attempt " << attempt;
    release();
    seconds(0.5);
    // The first pass leads on by a retry and the second by clearing the stage, so both ways to a
    // new start are checked.
    if (attempt == 0) {
      retry();
    } else {
      clearAndAdvance();
    }
    frames(1);
  }
}

TEST_F(TutorialTest, TheColourHandRestsAtFifteenDegreesAndBlueAndAnimatesOnRealTime) {
  start(0);
  frames(1);
  cf::SceneObject& set = *tutorial().colorTutoSet;
  cf::SceneObject& hand = *world().find("Color Tuto Set")->child(0);
  ASSERT_EQ(hand.getComponent<LoopingAnimation>()->type, LoopingAnimation::Type::TutorialHand);
  auto* picture = hand.getComponent<cf::UiImage>();
  // With game time stopped, any movement seen below must come from real time.
  world().setTimeScale(0);  // as during the freeze
  set.setActive(true);
  seconds(0.6);
  EXPECT_GT(hand.localEulerAngles().z, 16) << "rocks on real time";
  EXPECT_EQ(picture->color, LoopingAnimation::kHandOrange) << "orange after half a second";
  set.setActive(false);
  // No frame runs after the switch-off, so the rest pose must be restored by the disabling itself.
  EXPECT_NEAR(hand.localEulerAngles().z, 15, 0.01f);
  EXPECT_EQ(picture->color, LoopingAnimation::kHandBlue);
  set.setActive(true);
  // A colour routine that went on from its earlier 0.6 seconds would be orange by now. Blue at 0.4
  // shows that it began again.
  seconds(0.4);
  EXPECT_EQ(picture->color, LoopingAnimation::kHandBlue) << "the colour routine starts over";
  seconds(0.2);
  EXPECT_EQ(picture->color, LoopingAnimation::kHandOrange);
  // This is 1.6 seconds after the second enable: orange came at 0.5, and blue returns one second
  // later, at 1.5.
  seconds(1.0);
  EXPECT_EQ(picture->color, LoopingAnimation::kHandBlue) << "alternates every second";
}

TEST_F(TutorialTest, ASpinStoppedMidTurnStandsAgainAtItsRotationFromTheEnable) {
  start(1);
  frames(1);
  cf::SceneObject& wheel = world().create("Wind Wheel");
  // The wheel gets its 20 degrees and its type while inactive, so the rotation it has when enabled
  // is the one it must return to.
  wheel.setActive(false);
  wheel.setLocalEulerAngles({0, 20, 0});
  wheel.addComponent<LoopingAnimation>().type = LoopingAnimation::Type::WindArea;
  wheel.setActive(true);
  seconds(0.3);
  // A turn of more than 30 degrees makes sure the spin is stopped far from its start, so the check
  // below cannot pass by chance.
  EXPECT_GT(std::abs(wheel.localEulerAngles().y - 20), 30) << "it turns";
  wheel.setActive(false);
  EXPECT_NEAR(wheel.localEulerAngles().y, 20, 0.01f);
}

TEST_F(TutorialTest, TheDragHandSlidesLiftsAndJumpsBackEveryCycle) {
  start(1);
  frames(1);
  auto* hand = world().find("First Tuto Set")->child(1)->getComponent<cf::UiRect>();
  ASSERT_EQ(hand->object().getComponent<LoopingAnimation>()->type,
            LoopingAnimation::Type::FirstTutoHand);
  // The rest position is read before the slide has moved the hand noticeably, and both cycles are
  // measured against it.
  cf::Vec2 rest = hand->anchoredPosition();
  // One pass takes 1.0 + 0.3 + 0.4 = 1.7 seconds. The second pass uses the same marks, so a cycle
  // of another length or a hand that does not return to its start shows up there.
  for (int cycle = 0; cycle < 2; ++cycle) {
    seconds(1.0);
    EXPECT_NEAR(hand->anchoredPosition().x, rest.x + 400, 12) << "slid, cycle " << cycle;
    seconds(0.3);
    EXPECT_NEAR(hand->anchoredPosition().y, rest.y + 100, 1) << "lifted, cycle " << cycle;
    seconds(0.4);
    EXPECT_NEAR(hand->anchoredPosition().x, rest.x, 12) << "back at rest, cycle " << cycle;
  }
}

}  // namespace
}  // namespace cupfall::testing
