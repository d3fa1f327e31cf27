// The ball colours: taps switch them with a cooldown, only once the balls are out of the cup
// (on the first stage only after the colour lesson), and a reset paints colour 0 at once.

#include "balls/colour_switch.h"
#include "tests/game/game_fixture.h"

namespace cupfall::testing {
namespace {

class BallColours : public GameFixture {
 protected:
  ColourSwitch& colours() { return *parts().colours; }
  void tap() {
    press();
    frames(1);
    release();
  }
  /// Takes hold of the armed cup, lets go at once and waits for the turn to end.
  void launch() {
    seconds(1.1);
    press();
    frames(2);
    release();
    frames(1);
  }
  static cf::Rgba8 rgba(const cf::MaterialRef& m, std::string_view property) {
    return cf::toRgba8(m->color(property));
  }
};

TEST_F(BallColours, TapsCloserThanTheCooldownSwitchOnce) {
  struct Case {
    int gapFrames;  // between the two taps
    int switches;
  };
  for (const Case c : {Case{3, 1}, Case{9, 2}}) {  // 0.05 s and 0.15 s
    start(1);
    frames(1);
    // The colour notification comes first, while the old colour still shows.
    std::vector<bool> seenAtRaise;
    cf::Subscription watch =
        colours().switched.subscribe([&] { seenAtRaise.push_back(colours().isDefaultColor); });
    colours().enableTaps();
    tap();
    frames(c.gapFrames - 1);
    tap();
    seconds(0.3);
    EXPECT_EQ(count("colour_switch"), c.switches) << c.gapFrames << " frames apart";
    EXPECT_EQ(colours().showsFirstColour(), c.switches % 2 == 0);
    const std::vector<bool> expected =
        c.switches == 1 ? std::vector<bool>{true} : std::vector<bool>{true, false};
    EXPECT_EQ(seenAtRaise, expected);
  }
}

TEST_F(BallColours, TapsSwitchOnlyOnceTheBallsAreReleased) {
  // Stage number 1: on from the release. Stage number 0: on only from the colour lesson.
  for (int stage : {1, 0}) {
    start(stage);
    launch();
    EXPECT_TRUE(colours().showsFirstColour()) << "the press that takes hold is no tap";
    frames(6);
    tap();
    EXPECT_TRUE(colours().showsFirstColour()) << "stage " << stage << ": during the turn";
    seconds(0.5);
    tap();
    EXPECT_EQ(colours().showsFirstColour(), stage == 0) << "stage " << stage << ": after the turn";
    if (stage == 0) {
      colours().endColourLesson();
      EXPECT_FALSE(colours().showsFirstColour()) << "the lesson's tap switches";
      seconds(0.2);
      tap();
      EXPECT_TRUE(colours().showsFirstColour()) << "and turns the taps on";
    }
  }
}

TEST_F(BallColours, ASwitchRepaintsTheSharedMaterialsAndAResetPaintsColourZeroAtOnce) {
  start(1);
  frames(1);
  ColourSwitch& c = colours();
  cf::Rgba8 ball0 = rgba(c.colSet[0], cf::kColorProperty);
  cf::Rgba8 ball1 = rgba(c.colSet[1], cf::kColorProperty);
  cf::Rgba8 glow1 = rgba(c.colSet[1], cf::kEmissionColorProperty);
  ASSERT_NE(ball0, ball1);
  c.switchColour();
  EXPECT_EQ(rgba(c.nextCupEffectMat, cf::kTintColorProperty), c.nextCupColors[1]) << "at once";
  seconds(0.2);
  EXPECT_EQ(rgba(c.mainMat, cf::kColorProperty), ball1);
  EXPECT_EQ(rgba(c.mainMat, cf::kEmissionColorProperty), glow1);
  EXPECT_EQ(rgba(c.trailMat, cf::kColorProperty), c.trailCol[1]);

  c.enableTaps();
  retry();
  EXPECT_TRUE(c.showsFirstColour());
  EXPECT_FALSE(c.isStart);
  EXPECT_EQ(rgba(c.mainMat, cf::kColorProperty), ball0);
  EXPECT_EQ(rgba(c.trailMat, cf::kColorProperty), c.trailCol[0]);
  EXPECT_EQ(rgba(c.nextCupEffectMat, cf::kTintColorProperty), c.nextCupColors[0]);
}

}  // namespace
}  // namespace cupfall::testing
