// Sound and haptics on the real scene: the saved switches and their toggles, the ball and goal
// gates, the goal sources taking turns, the goal-volume ramp, and the three impact strengths.

#include <algorithm>
#include <optional>

#include "balls/colour_switch.h"
#include "course/brick.h"
#include "course/course_section.h"
#include "platform/audio/sound.h"
#include "platform/sdk/haptics.h"
#include "tests/game/game_fixture.h"
#include "ui/game_sound.h"

namespace cupfall::testing {
namespace {

class Sound : public GameFixture {
 protected:
  GameSound& audio() { return *parts().hud->sound; }
  cf::SoundSource& goal(int i) { return *audio().goalSound[static_cast<std::size_t>(i)]; }
  std::vector<cf::HapticImpact>& felt() {
    return static_cast<cf::NullHaptics&>(session->haptics()).played;
  }
  /// Plays of every slot, in the order ball, goal 0, goal 1, clear, next cup, ranking.
  std::vector<int> plays() {
    return {audio().ballSound->playCount(),
            goal(0).playCount(),
            goal(1).playCount(),
            audio().clearSound->playCount(),
            audio().nextCupSound->playCount(),
            audio().rankingSound->playCount()};
  }
  /// A ball through a brick of its colour in the top section, as a poured one goes: it leaves
  /// multiplied, and the stage tells the sound.
  void multiplyOne() {
    cf::SceneObject* row = parts().layout->sections[0]->brickRow();
    ASSERT_NE(row, nullptr);
    Brick* passing = nullptr;
    for (int i = 0; i < row->childCount() && !passing; ++i) {
      auto* brick = row->child(i)->getComponent<Brick>();
      if (brick && brick->isDefault == parts().colours->showsFirstColour()) passing = brick;
    }
    ASSERT_NE(passing, nullptr) << "the top row lets the balls' colour through somewhere";
    BallState* ball = driver->launchBall(passing->object().position(), passing->sectionIndex);
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(driver->dropThrough(*ball, passing->object()));
  }
  /// The feedback of a stage's run: a ball multiplied by a brick, then the arrivals of a clear
  /// up to its clear screen (the goal's sound and impacts, the clear's, the ranking board's).
  void playAStage() {
    multiplyOne();
    clearToNext();
  }
};

TEST_F(Sound, SavedSwitchesReadZeroOrMissingAsOnAndAnythingElseAsOff) {
  struct Case {
    std::optional<int> stored;
    bool on;
  };
  for (Case c :
       {Case{std::nullopt, true}, Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}}) {
    start(1, [c](cf::KeyValueStore& s) {
      if (c.stored) {
        s.setInt("IsOnAudio", *c.stored);
        s.setInt("IsOnHaptic", *c.stored);
      }
    });
    frames(1);
    std::string label = c.stored ? std::to_string(*c.stored) : "missing";
    EXPECT_EQ(audio().isOnSound, c.on) << label;
    EXPECT_EQ(parts().hud->haptics->isOnHaptic, c.on) << label;
    playAStage();
    std::vector<int> p = plays();
    if (c.on) {
      EXPECT_EQ(p[0], 1) << label << ": the multiplied ball";
      EXPECT_GE(p[1], 1) << label << ": the arrivals";
      EXPECT_EQ(p[3], 1) << label << ": the clear";
      EXPECT_GE(p[5], 1) << label << ": the ranking board";
      EXPECT_FALSE(felt().empty()) << label;
    } else {
      EXPECT_EQ(p, (std::vector<int>{0, 0, 0, 0, 0, 0})) << label << ": not even the gates";
      EXPECT_TRUE(felt().empty()) << label;
    }
  }
}

TEST_F(Sound, SettingsTogglesSwitchAndSaveEachFeedback) {
  start(1);
  frames(1);
  pressToggle(0);
  pressToggle(1);
  EXPECT_EQ(session->store().getInt("IsOnAudio", -1), 1);
  EXPECT_EQ(session->store().getInt("IsOnHaptic", -1), 1);
  multiplyOne();
  arrive();
  EXPECT_EQ(plays(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(felt().empty());

  retry();
  frames(1);
  EXPECT_FALSE(audio().isOnSound) << "a reset leaves the switch as the player set it";

  pressToggle(0);
  pressToggle(1);
  EXPECT_EQ(session->store().getInt("IsOnAudio", -1), 0);
  EXPECT_EQ(session->store().getInt("IsOnHaptic", -1), 0);
  arrive();
  EXPECT_EQ(goal(0).playCount(), 1);
  EXPECT_EQ(felt(), (std::vector<cf::HapticImpact>{cf::HapticImpact::Medium}))
      << "an arrival's impact";
}

TEST_F(Sound, TheBallGateDropsCallsWhileClosedAndReopensWithinAFewFrames) {
  start(1);
  frames(1);
  for (int round = 1; round <= 20; ++round) {
    for (int i = 0; i < 5; ++i)
      audio().onBallSound(0);
    EXPECT_EQ(audio().ballSound->playCount(), round) << "one sound per open gate";
    frames(1);  // 1/60 s: shorter than the shortest wait, 0.02 s
    audio().onBallSound(0);
    EXPECT_EQ(audio().ballSound->playCount(), round) << "dropped, not queued";
    frames(3);  // 4/60 s: longer than the longest wait, 0.05 s
    ASSERT_TRUE(audio().isBall) << "round " << round;
  }
}

TEST_F(Sound, GoalArrivalsTakeTurnsBetweenTheTwoSourcesFromSourceZeroAfterAReset) {
  start(1);
  seconds(1);
  arrive();  // leaves source 1 next, unless the reset puts it back
  seconds(0.1);
  retry();
  frames(1);
  std::vector<int> before = plays();
  for (int k = 0; k < 4; ++k) {
    arrive();
    seconds(0.1);
  }
  EXPECT_EQ(goal(0).playCount() - before[1], 2);
  EXPECT_EQ(goal(1).playCount() - before[2], 2);
  std::vector<std::string> names;
  for (const auto& line : events("sound")) {
    names.push_back(line.find("\"goal2\"") != std::string::npos ? "1" : "0");
  }
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"0", "1", "0", "1"}));
}

TEST_F(Sound, AResetReopensAClosedGateAtOnce) {
  start(1);
  frames(1);
  audio().onGoalSound();
  audio().onBallSound(0);
  retry();
  audio().onGoalSound();
  audio().onBallSound(0);
  EXPECT_EQ(goal(0).playCount(), 2) << "open at once, and source 0 again";
  EXPECT_EQ(goal(1).playCount(), 0);
  EXPECT_EQ(audio().ballSound->playCount(), 2);
}

TEST_F(Sound, TheGoalVolumeRampWandersFromItsFirstDropUntilTheReset) {
  start(1, [](cf::KeyValueStore& s) { s.setInt("IsOnAudio", 1); });  // the ramp ignores it
  frames(1);
  retry();
  frames(1);
  ASSERT_FLOAT_EQ(goal(0).volume(), 0.2f);
  arrive();  // the goal cup starts the ramp with the first ball
  EXPECT_LT(goal(0).volume(), 0.2f - 0.049f) << "the first pass lowers";
  EXPECT_LT(goal(1).volume(), 0.2f - 0.049f);
  EXPECT_NE(goal(0).volume(), goal(1).volume()) << "each source draws its own step";
  bool rose = false;
  float low = 1, high = 0, last = goal(0).volume();
  for (int f = 0; f < 180; ++f) {
    frames(1);
    float v = goal(0).volume();
    rose = rose || v > last;
    low = std::min(low, v);
    high = std::max(high, v);
    last = v;
  }
  EXPECT_TRUE(rose);
  EXPECT_FLOAT_EQ(low, 0) << "falls to the floor, then turns";
  EXPECT_LE(high, 0.2f + 0.12f);
  EXPECT_EQ(plays(), (std::vector<int>{0, 0, 0, 0, 0, 0})) << "sound is off";

  retry();
  seconds(1);
  EXPECT_FLOAT_EQ(goal(0).volume(), 0.2f) << "stopped by the reset";
  EXPECT_FLOAT_EQ(goal(1).volume(), 0.2f);
  EXPECT_FALSE(audio().isUp);
}

TEST_F(Sound, HapticPointPlaysTheThreeStrengthsAndNothingElse) {
  struct Case {
    int type;
    std::optional<cf::HapticImpact> impact;
  };
  start(1);
  frames(1);
  for (Case c :
       {Case{-1, std::nullopt}, Case{0, cf::HapticImpact::Light}, Case{1, cf::HapticImpact::Medium},
        Case{2, cf::HapticImpact::Heavy}, Case{3, std::nullopt}}) {
    felt().clear();
    parts().hud->haptics->playHaptic(c.type);
    EXPECT_EQ(felt(),
              c.impact ? std::vector<cf::HapticImpact>{*c.impact} : std::vector<cf::HapticImpact>{})
        << c.type;
  }
}

}  // namespace
}  // namespace cupfall::testing
