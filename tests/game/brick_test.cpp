// Bricks on the real scene: multiplication by value and level, destruction by
// colour, the label, the over-count mode of the last section and late-stage values. Every ball
// goes through a brick's trigger in the physics step, dropped from just above the brick.

#include <cmath>
#include <set>

#include "balls/colour_switch.h"
#include "course/brick.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/text_label.h"
#include "tests/game/game_fixture.h"

namespace cupfall::testing {
namespace {

class Bricks : public GameFixture {
 protected:
  /// Stage 1 (3 sections), after the layout has marked the last section.
  void SetUp() override {
    start(1);
    seconds(1.2);
  }
  Brick* brick(int section, int index = 0) {
    cf::SceneObject* row = parts().layout->sections[section]->brickRow();
    return row->child(index)->getComponent<Brick>();
  }
  /// A free-falling ball of `level` far off the course.
  BallState* ball(int level, cf::Vec3 at = {100, 0, -1.5f}, cf::Vec3 velocity = {0, -4, 0}) {
    return driver->launchBall(at, level, velocity);
  }
  /// The ball falls through the brick's trigger: its entry, and its exit unless it went.
  void pass(Brick& brick, BallState& b) {
    ASSERT_TRUE(driver->dropThrough(b, brick.object())) << "the ball never left the brick";
  }
  /// The brick's colour matches the balls (or not).
  void colour(Brick& brick, bool passes) {
    brick.isDefault = passes == parts().colours->showsFirstColour();
  }
  int count() const { return run().ballsInPlay(); }
  int freeBalls() const { return static_cast<int>(parts().pool->freeBalls.size()); }
  std::string label(Brick& brick) const { return brick.valueLabel->text; }
  void expectWhite(Brick& brick) const {
    cf::Color c = brick.valueLabel->color;
    EXPECT_NEAR(c.g, 1, 1e-3f);
    EXPECT_NEAR(c.b, 1, 1e-3f);
  }
};

TEST_F(Bricks, ValueThreeTurnsOneBallIntoThreeAtHalfSpeedAndAddsTwo) {
  Brick& b = *brick(0);
  b.multiplier = 3;
  colour(b, true);
  BallState* first = ball(0);
  BallState* next[2] = {parts().pool->freeBalls[0], parts().pool->freeBalls[1]};
  int before = count();
  pass(b, *first);

  EXPECT_EQ(count(), before + 2);
  EXPECT_EQ(first->level(), 1);
  // The two new balls leave beside the first, one to either side, slower than it.
  const float side[2] = {1, -1};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(next[i]->object().activeSelf());
    EXPECT_EQ(next[i]->level(), 1);
    cf::Vec3 gap = next[i]->object().position() - first->object().position();
    // Pushed apart a little in the steps since the exit, still on their own side.
    EXPECT_GT(gap.x * side[i], 0) << "ball " << i;
    EXPECT_LT(std::fabs(gap.x), 1) << "ball " << i;
    EXPECT_LT(next[i]->body->velocity().y, 0);
    EXPECT_GT(next[i]->body->velocity().y, first->body->velocity().y) << "slower than the first";
  }
}

TEST_F(Bricks, ABallOfAnotherLevelPassesUntouched) {
  // Whatever the colour, and also past a hidden brick, which stays hidden.
  for (bool passes : {true, false}) {
    SetUp();
    Brick& b = *brick(0);
    b.isRandom = true;
    b.setUpHiddenMultiplier();
    colour(b, passes);
    BallState* other = ball(1);
    int before = count(), free = freeBalls();
    pass(b, *other);
    EXPECT_EQ(label(b), "???");
    EXPECT_TRUE(other->object().activeSelf());
    EXPECT_EQ(other->level(), 1);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(freeBalls(), free);
  }
}

TEST_F(Bricks, ABallLeavingALevelIsIgnoredByEveryOtherBrickOfThatLevel) {
  Brick& a = *brick(0, 0);
  Brick& b = *brick(0, 1);
  for (Brick* x : {&a, &b}) {
    x->multiplier = 2;
    colour(*x, false);  // a second brick that would destroy a ball of its level
  }
  colour(a, true);
  BallState* one = ball(0);
  int before = count();
  pass(a, *one);
  int free = freeBalls();
  pass(b, *one);  // right after the first
  pass(a, *one);  // and the same brick again
  EXPECT_TRUE(one->object().activeSelf());
  EXPECT_EQ(one->level(), 1);
  EXPECT_EQ(count(), before + 1);
  EXPECT_EQ(freeBalls(), free);
}

TEST_F(Bricks, AWrongColourDestroysTheBallFlashesTheLabelAndRevealsAHiddenValue) {
  Brick& b = *brick(0);
  b.isRandom = true;
  b.setUpHiddenMultiplier();
  colour(b, false);
  setBallsInPlay(5);
  BallState* doomed = ball(0);
  int free = freeBalls();
  pass(b, *doomed);
  EXPECT_FALSE(doomed->object().activeSelf());
  EXPECT_EQ(freeBalls(), free + 1);
  EXPECT_EQ(doomed->object().layer(), kBallLayer);
  EXPECT_EQ(count(), 4);
  EXPECT_GE(b.multiplier, 5);
  EXPECT_EQ(label(b), "X" + std::to_string(b.multiplier));
  // A second ball during the flash starts it again from white: it runs its whole 0.1 s anew.
  BallState* second = ball(0);
  second->object().setPosition(b.object().position() + cf::Vec3{0, 0.75f, 0});
  frames(2);
  EXPECT_GT(b.valueLabel->color.r - b.valueLabel->color.g, 0.3f) << "red halfway through the flash";
  ASSERT_TRUE(driver->runUntil([&] { return !second->object().activeSelf(); }, 0.2));
  frames(4);
  EXPECT_TRUE(b.flashTween.active());
  frames(4);
  EXPECT_FALSE(b.flashTween.active());
  expectWhite(b);
  EXPECT_EQ(count(), 3);
}

// Through the physics step: the brick destroys the ball at its entry and then hears the exit
// the physics owes it for a collider taken out of play inside it.
TEST_F(Bricks, ABallDestroyedInsideABrickIsNotMultipliedByItsExit) {
  Brick& b = *brick(0);
  b.multiplier = 4;
  colour(b, false);
  setBallsInPlay(10);
  BallState* doomed = ball(0, b.object().position() + cf::Vec3{0, 1.5f, 0}, {0, -6, 0});
  int active = activeBalls();
  for (int i = 0; i < 30 && doomed->object().activeSelf(); ++i)
    frames(1);
  ASSERT_FALSE(doomed->object().activeSelf()) << "the ball never reached the brick";
  frames(5);  // the exit comes at the next step
  EXPECT_EQ(count(), 9) << "one ball destroyed, none multiplied";
  EXPECT_EQ(activeBalls(), active - 1);
  EXPECT_EQ(doomed->level(), 0) << "a pooled ball comes back clean";
  EXPECT_EQ(GameFixture::count("fail_screen"), 0);
}

TEST_F(Bricks, DestructionFailsTheStageExactlyWhenTheCountReachesZero) {
  for (int start : {1, 2}) {
    SetUp();
    Brick& b = *brick(0);
    colour(b, false);
    setBallsInPlay(start);
    pass(b, *ball(0));
    EXPECT_EQ(count(), start - 1);
    EXPECT_EQ(GameFixture::count("fail_screen"), start == 1 ? 1 : 0) << "from " << start;
  }
}

TEST_F(Bricks, OverCountModeStartsFromThreeHundredAtTheFirstPassingBall) {
  struct Case {
    int count;
    bool overCount;
  };
  for (const Case c : {Case{299, false}, Case{300, true}}) {
    SetUp();
    Brick& b = *brick(2);
    ASSERT_TRUE(b.isLast) << "marked by the layout";
    b.multiplier = 3;
    colour(b, true);
    setBallsInPlay(c.count);
    pass(b, *ball(2));
    EXPECT_EQ(b.isOverCnt, c.overCount) << c.count;
    EXPECT_EQ(b.isLast, c.overCount) << c.count;
    // The over-count mode adds the multiple at the entry and spawns it again at the exit.
    EXPECT_EQ(count(), c.count + (c.overCount ? 4 : 2));
    if (c.overCount) {
      // Nobody above the brick: the release multiplied an empty tally and ended, so this
      // ball's unit stays in the tally for good.
      EXPECT_EQ(b.delayBallCnt, 1);
      EXPECT_FALSE(b.isRoutineRunning("overBallStartCheck"));
    } else {
      // The decision is taken once: a later ball at a higher count leaves the mode off.
      setBallsInPlay(500);
      pass(b, *ball(2));
      EXPECT_FALSE(b.isOverCnt);
      EXPECT_EQ(count(), 502);
    }
  }
}

TEST_F(Bricks, OverCountModeSpawnsForTwentyLeavingBallsAndReleasesTheTallyLater) {
  Brick& b = *brick(2);
  const int v = 3;
  b.multiplier = v;
  colour(b, true);
  // A crowd of 21 balls held above the brick keeps the release waiting.
  std::vector<BallState*> crowd;
  float y = b.object().position().y + 10;
  for (int i = 0; i < 21; ++i) {
    BallState* c = ball(99, {-5.0f + 0.5f * static_cast<float>(i), y, -1.5f});
    c->body->setKinematic(true);
    crowd.push_back(c);
  }
  frames(1);
  setBallsInPlay(300);
  const int passing = 25;
  for (int i = 0; i < passing; ++i) {
    BallState* p = ball(2);
    int before = count(), free = freeBalls();
    // The entry adds the brick's multiple; the exit spawns it for the first twenty.
    pass(b, *p);
    bool spawns = i < Brick::kImmediateCap;
    EXPECT_EQ(count(), before + (spawns ? 2 : 1) * (v - 1)) << "ball " << i + 1;
    EXPECT_EQ(freeBalls(), free - (spawns ? v - 1 : 0)) << "ball " << i + 1;
    EXPECT_EQ(p->level(), 3);
  }
  EXPECT_EQ(b.delayBallCnt, passing);
  seconds(0.3);
  EXPECT_EQ(b.delayBallCnt, passing) << "held while the region above is crowded";

  // The crowd goes; the tally is multiplied once and leaves in batches of six.
  for (BallState* c : crowd) {
    parts().pool->returnBall(c);
    c->object().setActive(false);
  }
  int counted = count(), free = freeBalls();
  int first = 0;
  for (int f = 0; f < 10 && first == 0; ++f) {
    frames(1);
    first = free - freeBalls();
  }
  EXPECT_EQ(first, Brick::kReleaseSlots) << "one batch within the next check's 0.1 s";
  for (int f = 0; f < 5; ++f) {
    int was = freeBalls();
    frames(1);
    EXPECT_LE(was - freeBalls(), Brick::kReleaseSlots) << "at most one batch a frame";
  }
  seconds(2);
  EXPECT_EQ(free - freeBalls(), passing * (v - 1));
  EXPECT_EQ(b.delayBallCnt, 0);
  EXPECT_EQ(count(), counted) << "the release adds no count";
  EXPECT_FALSE(b.isRoutineRunning("overBallStartCheck"));

  // A clear ends the mode for the next stage.
  int arrived = run().arrivals();
  setBallsInPlay(arrived + clearMinimum());
  for (int i = 0; i < clearMinimum(); ++i)
    arrive();
  seconds(2.05);
  ASSERT_EQ(run().phase(), StagePhase::Cleared);
  EXPECT_FALSE(b.isOverCnt);
  EXPECT_FALSE(b.isLast);
  EXPECT_EQ(b.fakeCnt, 0);
}

TEST_F(Bricks, FromStageTwentyOneOnlyBricksOfNarrowRowsDrawANewValue) {
  struct Case {
    int stage;
    int pattern;  // child index: pattern 3 has two bricks, pattern 4 three
    bool draws;
  };
  for (const Case c :
       {Case{20, 3, false}, Case{20, 4, false}, Case{21, 3, true}, Case{21, 4, false}}) {
    start(c.stage);
    frames(1);
    cf::SceneObject& section = parts().layout->sections[0]->object();
    for (int i = 2; i < section.childCount(); ++i)
      section.child(i)->setActive(false);
    cf::SceneObject& pattern = *section.child(c.pattern);
    cf::SceneObject& row = *pattern.child(0);
    // The brick that takes the stream: never a hidden one.
    Brick* b = nullptr;
    for (int i = 0; i + 1 < row.childCount(); ++i) {
      auto* x = row.child(i)->getComponent<Brick>();
      if (!x->isRandom) b = x;
    }
    ASSERT_NE(b, nullptr);
    // A kept value of 4 stays 4; a drawn one is 2, 3 or 4 (values of 5 or more would make
    // the brick a hidden one at its next enabling).
    std::set<int> seen;
    for (int round = 0; round < 30; ++round) {
      b->multiplier = 4;
      pattern.setActive(true);
      seen.insert(b->multiplier);
      EXPECT_EQ(label(*b), "X" + std::to_string(b->multiplier));
      pattern.setActive(false);
    }
    if (c.draws) {
      EXPECT_EQ(seen, (std::set<int>{2, 3, 4})) << "stage " << c.stage << ", pattern " << c.pattern;
    } else {
      EXPECT_EQ(seen, std::set<int>{4}) << "stage " << c.stage << ", pattern " << c.pattern;
    }
  }
}

TEST_F(Bricks, TheLabelPulsesAndEveryLeavingBallStartsThePulseAgain) {
  Brick& b = *brick(0);
  colour(b, true);
  // Two balls on the same path: the label stands at the same size the same time after each exit.
  pass(b, *ball(0));
  float afterFirst = b.valueLabel->fontSize;
  EXPECT_GT(afterFirst, 25) << "pulsing";
  seconds(0.3);
  EXPECT_FLOAT_EQ(b.valueLabel->fontSize, 25) << "the pulse is over";
  pass(b, *ball(0));
  EXPECT_FLOAT_EQ(b.valueLabel->fontSize, afterFirst) << "from the base size again";
  seconds(0.3);
  EXPECT_FLOAT_EQ(b.valueLabel->fontSize, 25);
}

TEST_F(Bricks, ConesShowExactlyWhileABrickDestroysBalls) {
  Brick& a = *brick(0, 0);
  Brick& b = *brick(0, 1);
  ASSERT_NE(a.isDefault, b.isDefault) << "a row holds both colours";
  ColourSwitch& colours = *parts().colours;
  auto check = [&](const char* when) {
    for (Brick* x : {&a, &b}) {
      bool destroys = x->isDefault != colours.showsFirstColour();
      EXPECT_EQ(x->coneSet->activeSelf(), destroys) << when;
      if (destroys) {
        EXPECT_FLOAT_EQ(x->coneSet->localScale().y, 1) << when;
      }
    }
  };
  check("at the start");
  // The taps switch the colour from the pour on.
  ASSERT_TRUE(driver->tipCupAt(0));
  ASSERT_TRUE(driver->runUntilPhase(StagePhase::Pouring, 3));
  bool first = colours.showsFirstColour();
  driver->tap();
  seconds(0.15);
  ASSERT_NE(colours.showsFirstColour(), first) << "the tap switched the colour";
  check("after a switch");
  driver->tap();
  seconds(0.15);
  check("after a second switch");
  driver->tap();
  retry();
  seconds(0.15);
  check("after a reset");
}

}  // namespace
}  // namespace cupfall::testing
