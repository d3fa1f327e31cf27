// Sound and haptics on the real scene: the saved switches and their toggles, the ball and goal
// gates, the goal sources taking turns, the goal-volume ramp, and the three impact strengths.

#include <algorithm>
#include <optional>

#include "balls/colour_switch.h"
#include "course/brick.h"
#include "course/count_wall.h"
#include "course/course_section.h"
#include "platform/audio/sound.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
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
  /// The bricks of the top row that let the balls' colour through.
  std::vector<Brick*> passingBricks() {
    std::vector<Brick*> out;
    cf::SceneObject* row = parts().layout->sections[0]->brickRow();
    for (int i = 0; row && i < row->childCount(); ++i) {
      auto* brick = row->child(i)->getComponent<Brick>();
      if (brick && brick->object().activeInHierarchy() &&
          brick->isDefault == parts().colours->showsFirstColour())
        out.push_back(brick);
    }
    return out;
  }
  /// A ball of the cup's set through a brick of its colour in the top row: it leaves
  /// multiplied, and the stage tells the sound.
  void multiplyOne() { ASSERT_GT(driver->multiplyOne(), 1) << "a top-row brick multiplies"; }
  /// A ball of the top row's level set falling just above `brick`'s volume, `across` of its
  /// half width to the side: it leaves the brick multiplied a few steps later.
  BallState* overBrick(Brick& brick, float across) {
    auto* volume = brick.object().getComponent<cf::BoxCollider>();
    cf::Vec3 centre = brick.object().position() + volume->center();
    cf::Vec3 size = volume->size();
    return driver->launchBall(centre + cf::Vec3{across * size.x * 0.5f, size.y * 0.5f + 0.15f, 0},
                              brick.sectionIndex);
  }
  /// One ball over every passing brick of the top row, at `across`.
  std::vector<BallState*> overEveryBrick(float across) {
    std::vector<BallState*> balls;
    for (Brick* brick : passingBricks())
      balls.push_back(overBrick(*brick, across));
    return balls;
  }
  /// Steps until every ball of `balls` left its brick, its level raised; every ball that left
  /// the top row (and every one it spawned) is held still beside the course on the way, so that
  /// none meets a later brick.
  bool untilLeft(const std::vector<BallState*>& balls, double maxSeconds = 1) {
    return driver->runUntil(
        [&] {
          cf::SceneObject& parent = *parts().pool->ballParent;
          for (int i = 0; i < parent.childCount(); ++i) {
            cf::SceneObject& o = *parent.child(i);
            auto* ball = o.getComponent<BallState>();
            if (!ball || !o.activeSelf() || ball->level() < 1) continue;
            o.setPosition({30, -30, -1.5f});
            o.getComponent<cf::RigidBody>()->setKinematic(true);
          }
          return std::all_of(balls.begin(), balls.end(),
                             [](BallState* b) { return b && b->level() >= 1; });
        },
        maxSeconds);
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

// Balls that leave the top row in one physics step ask for the ball sound together: one plays,
// the others are dropped, not queued. A second group five frames behind leaves at least 0.08 s
// later, after the longest wait of the gate (0.05 s), and is heard again. Each round lets
// two balls through every passing brick, well under the 21 a brick reports in a stage.
TEST_F(Sound, TheBallGateDropsCallsWhileClosedAndReopensAfterItsWait) {
  start(1);
  frames(1);
  ASSERT_FALSE(passingBricks().empty());
  cf::SoundSource& ball = *audio().ballSound;
  for (int round = 1; round <= 5; ++round) {
    std::vector<BallState*> together = overEveryBrick(-0.5f);
    std::vector<BallState*> more = overEveryBrick(0.5f);
    for (BallState* b : more)
      together.push_back(b);
    frames(5);
    std::vector<BallState*> behind = overEveryBrick(0);
    ASSERT_TRUE(untilLeft(together)) << "round " << round;
    EXPECT_EQ(ball.playCount(), 2 * round - 1) << "round " << round << ": one for the group";
    ASSERT_TRUE(untilLeft(behind)) << "round " << round;
    frames(4);
    EXPECT_EQ(ball.playCount(), 2 * round) << "round " << round << ": the gate reopened";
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

// The reset stops the gates' waits: a gate closed in the frame before RETRY is pressed would
// stay closed for good unless the reset opens it.
TEST_F(Sound, AResetOpensAGateThatWasClosedAtThePress) {
  struct Case {
    const char* gate;
    int slot;  // of plays()
  };
  for (Case c : {Case{"ball", 0}, Case{"goal", 1}}) {
    start(1);
    frames(1);
    driver->destroyBallsInPlay();
    ASSERT_TRUE(driver->runUntil([&] { return shown(parts().hud->retryBtn->object()); }, 3));
    // A ball leaves a brick multiplied, or is counted into the goal cup: the gate closes.
    auto closeGate = [&] {
      if (c.slot == 0) return untilLeft({overBrick(*passingBricks().front(), 0)});
      int arrivals = run().arrivals();
      arrive();
      return driver->runUntil([&] { return run().arrivals() > arrivals; }, 0.1);
    };
    ASSERT_TRUE(closeGate()) << c.gate;
    ASSERT_EQ(plays()[static_cast<std::size_t>(c.slot)], 1) << c.gate;
    tapOn(parts().hud->retryBtn->object());
    ASSERT_EQ(run().phase(), StagePhase::Ready) << c.gate;
    seconds(0.5);
    ASSERT_TRUE(closeGate()) << c.gate;
    frames(1);
    EXPECT_EQ(plays()[static_cast<std::size_t>(c.slot)], 2) << "the " << c.gate << " gate opened";
    EXPECT_EQ(goal(1).playCount(), 0) << "goal source 0 again";
  }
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

// Arrivals are felt as medium impacts, the goal cup reaching its target as a heavy one; the
// clear shakes heavy when it throws the balls out of the goal cup (from 300 arrivals), medium
// otherwise.
TEST_F(Sound, TheGoalAndTheClearAreFeltAtTheirStrengths) {
  using cf::HapticImpact;
  struct Case {
    int arrivals;
    int heavy;  // heavy impacts up to the clear
    HapticImpact clear;
  };
  for (Case c : {Case{50, 0, HapticImpact::Medium}, Case{160, 1, HapticImpact::Medium},
                 Case{300, 2, HapticImpact::Heavy}}) {
    start(1);
    frames(1);
    // A ball held above the goal cup keeps its check from settling the stage past the target:
    // the last of the balls in play to arrive settles it.
    setBallsInPlay(c.arrivals);
    driver->holdBallAboveGoal();
    felt().clear();
    for (int i = 0; i < c.arrivals; ++i)
      arrive();
    ASSERT_TRUE(driver->runUntilPhase(StagePhase::Settling, 0.1)) << c.arrivals;
    ASSERT_FALSE(felt().empty());
    EXPECT_EQ(felt().back(), c.clear) << c.arrivals << " arrivals: the clear";
    EXPECT_EQ(std::count(felt().begin(), felt().end(), HapticImpact::Heavy), c.heavy) << c.arrivals;
    EXPECT_EQ(std::count(felt().begin(), felt().end(), HapticImpact::Light), 0) << c.arrivals;
  }
}

// A count wall breaking under its balls plays the next-cup sound, once.
TEST_F(Sound, ABreakingCountWallPlaysTheNextCupSound) {
  configure = [](SessionOptions& o) {
    o.coursePath = std::string(CUPFALL_SOURCE_DIR) + "/tests/game/data/course-elements/stages.json";
  };
  start(0);
  frames(2);
  cf::SceneObject* wallObject = world().find("Count Wall 1");
  ASSERT_NE(wallObject, nullptr);
  CountWall& wall = *wallObject->getComponent<CountWall>();
  cf::Vec3 top = wall.object().position() + cf::Vec3{0, 1.2f, 0};
  for (int i = 0; i < wall.targetWeight; ++i) {
    int before = wall.currentWeight;
    // No brick acts on the balls' level.
    driver->launchBall(top + cf::Vec3{-5.0f + 0.7f * static_cast<float>(i % 15), 0, 0}, 99, {});
    ASSERT_TRUE(driver->runUntil([&] { return wall.currentWeight > before; }, 1)) << i;
  }
  seconds(0.5);
  EXPECT_EQ(audio().nextCupSound->playCount(), 1);
  std::vector<std::string> sounds = events("sound");
  EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(),
                          [](const std::string& line) {
                            return line.find("\"next_cup\"") != std::string::npos;
                          }),
            1);
}

// Kept on the call itself: no event of play asks for a light impact or a strength out of range.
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
