// Relay cups on the real game scene, laid out from the relay-cup patterns of the fixture
// course in tests/game/data/course-elements: the launch cup is played through the pointer,
// more balls are dropped from the pool into the cup through the real physics step and its
// trigger, and the cup is taken hold of, dragged and tipped through the pointer. The view, the
// sound and the drag hint over the cup are the scene's own camera rig, sound and tutorial.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "balls/colour_switch.h"
#include "course/relay_cup.h"
#include "model/game_layers.h"
#include "platform/audio/sound.h"
#include "platform/camera/virtual_camera.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/sdk/haptics.h"
#include "presentation/camera_rig.h"
#include "tests/game/game_fixture.h"
#include "ui/game_sound.h"
#include "ui/tutorial.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kRelayCourse =
    fs::path(CUPFALL_SOURCE_DIR) / "tests/game/data/course-elements/relay-stages.json";
/// The relay section over two more: the section under the cup hands the view back to the balls.
const fs::path kRelayCameraCourse =
    fs::path(CUPFALL_SOURCE_DIR) / "tests/game/data/course-elements/relay-camera-stages.json";

class RelayCupTest : public GameFixture {
 protected:
  /// The relay course at `stageNumber` (0: the cup on the centre line, 1: just right of it),
  /// the launch cup released into the relay cup.
  void startRelay(int stageNumber = 0, const fs::path& course = kRelayCourse) {
    configure = [course](SessionOptions& o) { o.coursePath = course; };
    start(stageNumber);
    seconds(1.1);
    press();
    frames(1);
    release();
    // The launch cup turns and its balls fall into the relay cup. How soon the set gets there
    // is the solver's (it comes apart more slowly on one), so time from the first catch. Waits
    // go by 0.1 s, five whole physics steps, so that a frame steps physics as it did at 2.5 s.
    for (int i = 0; i < 40 && cup().currentCnt == 0; ++i)
      seconds(0.1);
    seconds(0.2);
    takeBackMisses();
  }

  /// The launch cup's balls that fell beside the relay cup go back to the pool, so that every
  /// ball in play is one the test dropped or the cup caught. How widely a released set spreads
  /// is the solver's: on the ball solver one or two of a set can miss a cup straight below.
  void takeBackMisses() {
    cf::Vec3 at = cup().object().position();
    std::vector<cf::SceneObject*> missed;
    for (cf::SceneObject* o : pool().ballParent->children()) {
      cf::Vec3 p = o->position();
      if (o->activeSelf() && o->getComponent<BallState>() &&
          (std::fabs(p.x - at.x) > cupReach() || p.y < at.y - 2))
        missed.push_back(o);
    }
    for (cf::SceneObject* o : missed) {
      pool().returnBall(o->getComponent<BallState>());
      o->setActive(false);
    }
  }

  RelayCup& cup() {
    cf::SceneObject* o = world().find("Course")->findPath("Section 1");
    for (cf::SceneObject* pattern : o->children()) {
      if (!pattern->activeSelf()) continue;
      if (cf::SceneObject* c = pattern->findPath("Relay Cup 1/Cup"))
        return *c->getComponent<RelayCup>();
    }
    throw std::runtime_error("no relay cup shown");
  }
  BallPool& pool() { return *parts().pool; }
  cf::Vec3 gravity() { return world().system<cf::PhysicsWorld>()->gravity(); }
  float tuningGravity() { return Tuning::of(world()).gravity.y; }

  /// Drops balls from the pool into the cup, a few a frame across its width, until it has
  /// caught `caught` in all; false if they stopped being caught.
  bool fill(int caught) {
    for (int f = 0; f < 2000 && cup().currentCnt < caught; ++f) {
      int missing = caught - cup().currentCnt - ballsOnTheirWay();
      for (int i = 0; i < std::min(missing, 4); ++i)
        dropOne(i);
      frames(1);
    }
    return cup().currentCnt == caught;
  }
  /// Balls in play above the cup's floor and not yet caught: the launch cup's or dropped.
  int ballsOnTheirWay() {
    cf::Vec3 at = cup().object().position();
    int n = 0;
    for (cf::SceneObject* o : pool().ballParent->children()) {
      cf::Vec3 p = o->position();
      n += o->activeSelf() && o->getComponent<BallState>() && p.y > at.y - 2 &&
           std::fabs(p.x - at.x) < 4;
    }
    return n;
  }
  /// Drops a ball at `height` over the cup: at 2.5 it is in the catch volume at once.
  void dropOne(int slot, float height = 2.5f) {
    BallState* ball = pool().takeBall();
    cf::Vec3 at =
        cup().object().position() + cf::Vec3{-2.0f + 1.3f * static_cast<float>(slot), height, 0};
    ball->object().setPosition(at);
    ball->object().setActive(true);
  }
  /// Takes hold of the full cup, drags it by `dx` pixels and lets go.
  void tip(float dx = 0) {
    press();
    frames(2);
    if (dx != 0) {
      move(kPlayPoint + cf::Vec2{dx, 0});
      frames(20);
    }
    release(kPlayPoint + cf::Vec2{dx, 0});
    frames(1);
  }
  /// Tips the full cup and counts its spray, burst by burst, over `s` seconds: the held balls
  /// carry a level no other ball has, which the sprayed balls take over.
  std::vector<int> tipAndCountSpray(double s) {
    constexpr int kMark = 9;
    for (BallState* b : cup().heldBalls)
      b->setLevel(kMark);
    tip();
    std::set<const BallState*> seen;
    std::vector<int> bursts;
    for (int f = 0; f < static_cast<int>(s * 60); ++f) {
      frames(1);
      int fresh = 0;
      for (cf::SceneObject* o : pool().ballParent->children()) {
        const BallState* b = o->getComponent<BallState>();
        if (b && o->activeSelf() && b->level() == kMark) fresh += seen.insert(b).second;
      }
      if (fresh > 0) bursts.push_back(fresh);
    }
    return bursts;
  }
  /// How far from its centre line the cup holds balls: its catch volume's half width and the
  /// rims, where it catches balls at rest.
  float cupReach() {
    return cup().object().getComponent<cf::BoxCollider>()->size().x / 2 + RelayCup::kRimReach;
  }
  /// Held balls no longer over the cup and its rims, or below its floor.
  int heldOutsideTheCup() {
    cf::Vec3 at = cup().object().position();
    int n = 0;
    for (BallState* b : cup().heldBalls) {
      cf::Vec3 p = b->object().position();
      n += std::fabs(p.x - at.x) > cupReach() || p.y < at.y - 1.5f;
    }
    return n;
  }
  /// Where each held ball lies in the cup.
  std::vector<cf::Vec3> heldPlaces() {
    std::vector<cf::Vec3> out;
    for (BallState* b : cup().heldBalls)
      out.push_back(b->object().position() - cup().object().position());
    return out;
  }
  CameraRig& director() { return *parts().director; }
  /// What the camera the brain shows follows.
  cf::SceneObject* liveTarget() {
    const cf::VirtualCamera* live = director().brain->liveCamera();
    return live ? live->follow : nullptr;
  }
  static int sum(const std::vector<int>& v) {
    int n = 0;
    for (int x : v)
      n += x;
    return n;
  }
};

// The whole road of a cup: caught under raised gravity, full at the last ball in play, gravity
// back, tipped, sprayed in bursts of the count's size; a cup caps the balls at 500 and keeps
// at most 80 of them.
TEST_F(RelayCupTest, CatchesEveryBallInPlayThenSpraysThemInBurstsAfterTheTip) {
  struct Case {
    int balls;
    int sprayed;
    int burst;
  };
  for (const Case& c : {Case{40, 40, 3}, Case{650, 500, 11}}) {
    SCOPED_TRACE(c.balls);
    startRelay();
    ASSERT_GT(cup().currentCnt, 0) << "the launch cup's balls fall into the relay cup";
    EXPECT_FLOAT_EQ(gravity().y, tuningGravity() * 1.5f);
    setBallsInPlay(c.balls);
    ASSERT_TRUE(fill(c.balls - 1));
    EXPECT_FALSE(cup().isRoutineRunning("fullDelay"));
    EXPECT_LE(cup().heldBalls.size(), 80u);
    ASSERT_TRUE(fill(c.balls));
    // A dropped ball that bounced off the heap and fell past the cup is one of the fill's, not
    // of the spray (on the ball solver one of 650 can).
    takeBackMisses();
    EXPECT_EQ(cup().heldBalls.size(), static_cast<std::size_t>(std::min(c.balls, 80)));
    EXPECT_FLOAT_EQ(gravity().y, tuningGravity()) << "restored as the cup is full";
    EXPECT_FALSE(cup().isFull);
    EXPECT_EQ(heldOutsideTheCup(), 0);
    std::vector<cf::Vec3> places = heldPlaces();
    seconds(0.55);
    EXPECT_TRUE(cup().isFull) << "0.5 s after the last catch";
    EXPECT_TRUE(cup().fullIndicator->activeSelf());
    EXPECT_EQ(heldOutsideTheCup(), 0);
    std::vector<cf::Vec3> sunk = heldPlaces();
    ASSERT_EQ(sunk.size(), places.size());
    for (std::size_t i = 0; i < sunk.size(); ++i)
      EXPECT_LT((sunk[i] - places[i]).length(), 0.01f) << "the heap rode the sink, ball " << i;
    std::vector<int> bursts = tipAndCountSpray(0.3 + c.sprayed / c.burst * 0.1 + 0.5);
    ASSERT_FALSE(bursts.empty());
    EXPECT_EQ(bursts.front(), c.burst);
    EXPECT_EQ(sum(bursts), c.sprayed);
    EXPECT_EQ(run().ballsInPlay(), c.sprayed);
    EXPECT_EQ(activeBalls(), c.sprayed) << "no ball in play but the sprayed ones";
    EXPECT_TRUE(cup().heldBalls.empty());
  }
}

TEST_F(RelayCupTest, FromThe81stCatchEachCatchSendsTheOldestBallBackToThePool) {
  startRelay();
  setBallsInPlay(200);
  ASSERT_TRUE(fill(80));
  ASSERT_EQ(cup().heldBalls.size(), 80u);
  BallState* oldest = cup().heldBalls.front();
  ASSERT_TRUE(fill(81));
  EXPECT_EQ(cup().heldBalls.size(), 80u);
  EXPECT_FALSE(oldest->object().activeSelf());
  EXPECT_EQ(oldest->object().parent(), pool().ballParent);
  EXPECT_EQ(std::count(pool().freeBalls.begin(), pool().freeBalls.end(), oldest), 1);
  ASSERT_TRUE(fill(120));
  EXPECT_EQ(cup().heldBalls.size(), 80u);
  EXPECT_EQ(cup().currentCnt, 120);
}

// The spray's burst follows the balls in play at the pour.
TEST_F(RelayCupTest, SpraySizeIsThreeBelow100SevenBelow400ElevenFrom400) {
  for (auto [balls, burst] : {std::pair{99, 3}, {100, 7}, {399, 7}, {400, 11}}) {
    SCOPED_TRACE(balls);
    startRelay();
    setBallsInPlay(cup().currentCnt + 2);
    ASSERT_TRUE(fill(run().ballsInPlay()));
    seconds(0.55);
    ASSERT_TRUE(cup().isFull);
    setBallsInPlay(balls);
    std::vector<int> bursts = tipAndCountSpray(0.5);
    ASSERT_FALSE(bursts.empty());
    EXPECT_EQ(bursts.front(), burst);
  }
}

TEST_F(RelayCupTest, ABallMovingInsideTheCupIsCountedOnce) {
  startRelay();
  setBallsInPlay(50);
  ASSERT_TRUE(fill(10));
  BallState* ball = cup().heldBalls.back();
  for (float dx : {-1.5f, 1.5f, 0.0f}) {
    ball->object().setPosition(cup().object().position() + cf::Vec3{dx, 0.5f, 0});
    frames(3);
  }
  EXPECT_EQ(cup().currentCnt, 10);
}

// Unlike the launch cup, a relay cup exactly on the centre line turns by -180 degrees.
TEST_F(RelayCupTest, ACupAtXZeroTurnsMinus180AndOneAt0p01Plus180) {
  for (auto [stage, turn] : {std::pair{0, -180.0f}, {1, 180.0f}}) {
    SCOPED_TRACE(stage);
    startRelay(stage);
    setBallsInPlay(cup().currentCnt + 3);
    ASSERT_TRUE(fill(run().ballsInPlay()));
    seconds(0.55);
    ASSERT_TRUE(cup().isFull);
    tip();
    EXPECT_FLOAT_EQ(cup().rotDir, turn);
  }
}

TEST_F(RelayCupTest, APressBeforeTheCupIsFullDoesNothing) {
  startRelay();
  setBallsInPlay(60);
  ASSERT_TRUE(fill(20));
  float x = cup().object().position().x;
  tip(80);
  EXPECT_FALSE(cup().isMove);
  EXPECT_FALSE(cup().isPoured);
  EXPECT_FLOAT_EQ(cup().object().position().x, x);
}

// Dragged, the caught balls ride with the cup; the colour taps are off from full until 0.3 s
// into the tip, and the sprayed balls carry the level of the last ball taken out.
TEST_F(RelayCupTest, ADraggedCupCarriesItsBallsAndTheSprayTakesTheLastBallsLevel) {
  startRelay();
  setBallsInPlay(30);
  ASSERT_TRUE(fill(30));
  seconds(0.55);
  ASSERT_TRUE(cup().isFull);
  ColourSwitch& colours = *parts().colours;
  EXPECT_FALSE(colours.isStart);
  for (BallState* b : cup().heldBalls)
    b->setLevel(1);
  cup().heldBalls.back()->setLevel(4);
  BallState* held = cup().heldBalls.front();
  cf::Vec3 heldAt = held->object().position();
  float x = cup().object().position().x;
  press();
  frames(2);
  move(kPlayPoint + cf::Vec2{-120, 0});
  frames(30);
  float moved = cup().object().position().x - x;
  EXPECT_LT(moved, -0.5f);
  EXPECT_NEAR(held->object().position().x - heldAt.x, moved, 0.3f);
  release(kPlayPoint + cf::Vec2{-120, 0});
  frames(1);
  seconds(0.25);
  EXPECT_FALSE(colours.isStart);
  seconds(0.1);
  EXPECT_TRUE(colours.isStart);
  seconds(0.05);
  EXPECT_EQ(cup().lastLevel, 4);
  int sprayedAtFour = 0;
  cf::SceneObject* parent = pool().ballParent;
  for (cf::SceneObject* o : parent->children()) {
    BallState* b = o->getComponent<BallState>();
    if (b && o->activeSelf() && b->level() == 4) ++sprayedAtFour;
  }
  EXPECT_GE(sprayedAtFour, 3);
}

// More balls in play than fall in: from 4 s after the first catch the cup looks for balls in
// flight above it and, finding none, is full.
TEST_F(RelayCupTest, WithBallsMissingTheCupIsFullByTheMergeCheckFrom4sAfterItsFirstCatch) {
  startRelay();
  setBallsInPlay(100);
  ASSERT_TRUE(fill(20));
  seconds(3.0);
  EXPECT_FALSE(cup().isFull);
  EXPECT_FALSE(cup().mergeLook->activeSelf());
  seconds(2.0);
  EXPECT_TRUE(cup().mergeLook->activeSelf());
  EXPECT_TRUE(cup().isFull);
  EXPECT_FLOAT_EQ(gravity().y, tuningGravity());
}

// A ball that still arrives after the merge check declared the cup full makes the count of
// balls in play: the cup is full once, whether it sinks unheld or is already in the player's
// hand. It sinks and calls once, and once tipped it is neither taken again nor sprayed again.
TEST_F(RelayCupTest, ABallArrivingAfterTheMergeCheckFilledTheCupFillsItNoMore) {
  GameSound* sound = nullptr;
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held when the ball arrives" : "unheld when the ball arrives");
    startRelay();
    sound = parts().hud->sound;
    setBallsInPlay(cup().currentCnt + 5);
    for (int f = 0; f < 6 * 60 && !cup().isFull; ++f)
      frames(1);
    ASSERT_TRUE(cup().isFull) << "full by the merge check, balls short";
    // One ball still on its way makes the count as it lands.
    const int balls = cup().currentCnt + 1;
    setBallsInPlay(balls);
    const float sunk = cup().object().localPosition().y;
    EXPECT_NEAR(sunk, -RelayCup::kSink, 0.15f);
    const int calls = sound->nextCupSound->playCount();
    if (held) {
      press();
      frames(2);
      ASSERT_TRUE(cup().isMove);
    }
    dropOne(2);
    frames(3);
    ASSERT_EQ(cup().currentCnt, balls) << "the late ball makes the count";
    if (!held) {
      seconds(1.5);
      EXPECT_NEAR(cup().object().localPosition().y, sunk, 0.15f) << "sunk once";
      EXPECT_EQ(sound->nextCupSound->playCount(), calls) << "called once";
      continue;
    }
    release();
    frames(1);
    ASSERT_TRUE(cup().isPoured);
    seconds(1.5);
    EXPECT_FALSE(cup().isFull) << "a tipped cup stays tipped";
    // A tap on the tipped cup takes nothing and pours nothing more.
    int mostActive = 0;
    press();
    frames(2);
    EXPECT_FALSE(cup().isMove);
    release();
    for (int f = 0; f < 90; ++f) {
      frames(1);
      mostActive = std::max(mostActive, activeBalls());
    }
    EXPECT_EQ(count("relay_spray"), 1);
    EXPECT_EQ(count("relay_full"), 1);
    EXPECT_EQ(run().ballsInPlay(), balls);
    EXPECT_LE(mostActive, balls) << "no ball in play but the one spray's";
    EXPECT_EQ(sound->nextCupSound->playCount(), calls);
  }
}

// A stage never ends while the player still has a move: a full cup waits as long as it takes.
TEST_F(RelayCupTest, AFullCupHoldsTheStageOpenUntilThePlayerPoursIt) {
  startRelay();
  setBallsInPlay(cup().currentCnt + 3);
  ASSERT_TRUE(fill(run().ballsInPlay()));
  seconds(20);
  EXPECT_TRUE(cup().isFull);
  EXPECT_FALSE(run().over());
  EXPECT_EQ(run().phase(), StagePhase::Pouring);
  tip();
  seconds(2);
  EXPECT_EQ(run().relayCupsWaiting(), 0);
}

// A reset, or the pattern switched off, gives the held balls back to the pool and gravity
// back to the tuning's, from any state.
TEST_F(RelayCupTest, AResetOrDisablingReturnsTheHeldBallsAndTheTuningsGravity) {
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "disabled");
    startRelay();
    setBallsInPlay(100);
    ASSERT_TRUE(fill(30));
    std::vector<BallState*> held(cup().heldBalls.begin(), cup().heldBalls.end());
    ASSERT_EQ(held.size(), 30u);
    ASSERT_FLOAT_EQ(gravity().y, tuningGravity() * 1.5f);
    RelayCup& relay = cup();
    if (retry) {
      flow().retry(nullptr);
      seconds(2.05);
    } else {
      relay.object().parent()->setActive(false);
    }
    EXPECT_TRUE(relay.heldBalls.empty());
    EXPECT_EQ(relay.currentCnt, 0);
    EXPECT_FLOAT_EQ(gravity().y, tuningGravity());
    for (BallState* b : held) {
      EXPECT_FALSE(b->object().activeSelf());
      EXPECT_EQ(b->object().parent(), pool().ballParent);
      EXPECT_EQ(std::count(pool().freeBalls.begin(), pool().freeBalls.end(), b), 1);
    }
    EXPECT_EQ(run().relayCupsWaiting(), 0);
  }
}

// The view turns to a full cup and stays on it while it is dragged and tipped; its spray makes
// the hand-over back to the balls a quick blend, whether the trigger of the section under it
// takes the first sprayed ball or, every trigger below already closed, the cup gives the view
// back itself once its spray is over.
TEST_F(RelayCupTest, AFullCupHasTheViewUntilItsSprayGoesBackToTheBallsWithAQuickBlend) {
  for (bool triggerOpen : {true, false}) {
    SCOPED_TRACE(triggerOpen ? "the trigger below takes the view" : "the triggers below closed");
    startRelay(0, kRelayCameraCourse);
    ASSERT_NE(liveTarget(), nullptr);
    EXPECT_TRUE(liveTarget()->hasTag("Ball")) << "the view follows the balls into the cup";
    setBallsInPlay(cup().currentCnt + 3);
    ASSERT_TRUE(fill(run().ballsInPlay()));
    frames(1);
    EXPECT_EQ(liveTarget(), &cup().object()) << "as the cup is full and sinks";
    seconds(0.55);
    ASSERT_TRUE(cup().isFull);
    auto triggerOf = [this](std::size_t section) {
      cf::SceneObject* row = parts().layout->sections[section]->brickRow();
      return row->child(row->childCount() - 1)->getComponent<cf::BoxCollider>();
    };
    cf::BoxCollider* below = triggerOf(1);
    if (!triggerOpen) {
      for (std::size_t i = 1; i < parts().layout->sections.size(); ++i)
        triggerOf(i)->setEnabled(false);
    }
    tip(60);
    EXPECT_EQ(liveTarget(), &cup().object()) << "dragged and tipped";
    seconds(0.35);
    EXPECT_TRUE(cup().isRoutineRunning("fallingBall"));
    EXPECT_FLOAT_EQ(director().brain->defaultBlend, CameraRig::kNextCupBlend);
    EXPECT_EQ(liveTarget(), &cup().object()) << "while it sprays";
    // The goal's first arrival hides the cup's pattern: keep the cup's object at hand.
    cf::SceneObject* tipped = &cup().object();
    for (int f = 0; f < 60 * 6 && liveTarget() == tipped; ++f)
      frames(1);
    ASSERT_NE(liveTarget(), nullptr);
    EXPECT_TRUE(liveTarget()->hasTag("Ball"));
    EXPECT_FALSE(below->enabled());
    EXPECT_FLOAT_EQ(director().brain->blendDuration(), CameraRig::kNextCupBlend);
    seconds(0.65);
    EXPECT_FLOAT_EQ(director().brain->defaultBlend, CameraRig::kFollowBlend);
  }
}

// A catch sounds like an arrival and ticks a light impact, at most one per 0.05 s; the cup
// calls the player with its sound once it has sunk and is ready to be taken.
TEST_F(RelayCupTest, CatchesSoundAndTickAtMostEvery50msAndAReadyCupCallsThePlayer) {
  startRelay();
  GameSound& sound = *parts().hud->sound;
  auto& felt = static_cast<cf::NullHaptics&>(session->haptics()).played;
  auto goalPlays = [&] {
    return sound.goalSound[0]->playCount() + sound.goalSound[1]->playCount();
  };
  auto lightImpacts = [&] { return std::count(felt.begin(), felt.end(), cf::HapticImpact::Light); };
  ASSERT_GT(cup().currentCnt, 0);
  EXPECT_GT(goalPlays(), 0) << "the launch cup's balls were caught with a sound";
  EXPECT_GT(lightImpacts(), 0);
  setBallsInPlay(cup().currentCnt + 10);
  seconds(0.5);
  // Four balls caught in one frame: one sound and one impact.
  int plays = goalPlays();
  auto impacts = lightImpacts();
  int caught = cup().currentCnt;
  for (int i = 0; i < 4; ++i)
    dropOne(i);
  frames(1);
  ASSERT_EQ(cup().currentCnt, caught + 4);
  EXPECT_LE(goalPlays() - plays, 2);
  EXPECT_GE(goalPlays() - plays, 1);
  EXPECT_LE(lightImpacts() - impacts, 2);
  EXPECT_GE(lightImpacts() - impacts, 1);
  // The last catches fill the cup; its call comes as it is ready, not as it starts to sink.
  ASSERT_TRUE(fill(run().ballsInPlay()));
  int calls = sound.nextCupSound->playCount();
  seconds(0.4);
  EXPECT_EQ(sound.nextCupSound->playCount(), calls);
  seconds(0.15);
  ASSERT_TRUE(cup().isFull);
  EXPECT_EQ(sound.nextCupSound->playCount(), calls + 1);
}

// The drag hint comes back over a full cup on the third stage only, and the grab hides it.
TEST_F(RelayCupTest, OnTheThirdStageAReadyCupShowsTheDragHintAndTheGrabHidesIt) {
  for (auto [stage, hinted] : {std::pair{1, false}, {2, true}}) {
    SCOPED_TRACE(stage);
    startRelay(stage);
    cf::SceneObject& hint = *parts().tutorial->firstTutoSet;
    EXPECT_FALSE(hint.activeSelf()) << "the launch cup's touch hid it";
    setBallsInPlay(cup().currentCnt + 3);
    ASSERT_TRUE(fill(run().ballsInPlay()));
    seconds(0.4);
    EXPECT_FALSE(hint.activeSelf()) << "not while the cup sinks";
    seconds(0.15);
    ASSERT_TRUE(cup().isFull);
    EXPECT_EQ(hint.activeSelf(), hinted);
    press();
    frames(2);
    ASSERT_TRUE(cup().isMove);
    EXPECT_FALSE(hint.activeSelf());
    release();
    frames(1);
  }
}

// Caught balls leave the merge layer: balls in flight when the merge check begins are on it,
// and once caught they must not count as in flight, however high the heap in the cup stands.
TEST_F(RelayCupTest, AHeapOfBallsCaughtInFlightDoesNotHoldUpTheMergeCheck) {
  startRelay();
  setBallsInPlay(200);
  // A thin stream from the top of the box the check looks into until the check begins: the balls
  // still falling then are on the merge layer when they land.
  for (int f = 0; f < 600 && !cup().mergeLook->activeSelf(); ++f) {
    if (f % 15 == 0) dropOne(f % 4, 9);
    frames(1);
  }
  ASSERT_TRUE(cup().mergeLook->activeSelf());
  int caughtAtCheck = cup().currentCnt;
  // A heap tall enough to reach the box the check looks into: every held ball pinned in the
  // box (beside the cup's mouth, so that the balls in flight still fall in) as they land.
  cf::Vec3 at = cup().object().position();
  for (int f = 0; f < 90; ++f) {
    int k = 0;
    for (BallState* b : cup().heldBalls) {
      b->object().getComponent<cf::RigidBody>()->setKinematic(true);
      b->object().setPosition(at + cf::Vec3{4.5f + 0.25f * static_cast<float>(k % 20),
                                            1.0f + 0.25f * static_cast<float>(k / 20), 0});
      ++k;
    }
    frames(1);
  }
  ASSERT_GT(cup().currentCnt, caughtAtCheck) << "balls in flight at the check were caught";
  for (BallState* b : cup().heldBalls)
    EXPECT_EQ(b->object().layer(), kBallLayer);
  EXPECT_TRUE(cup().isFull || cup().isRoutineRunning("fullDelay"))
      << "full by the merge check with the heap in its box";
  seconds(0.6);
  ASSERT_TRUE(cup().isFull);
  // Back in play the balls are on the normal layer: the pool's, and the spray's.
  tip();
  seconds(0.6);
  int sprayed = 0;
  for (cf::SceneObject* o : pool().ballParent->children()) {
    if (!o->getComponent<BallState>() || !o->activeSelf()) continue;
    EXPECT_EQ(o->layer(), kBallLayer);
    ++sprayed;
  }
  EXPECT_GT(sprayed, 0);
}

// Balls that land on the rims, or on top of a heap standing above the catch volume, come to
// rest without entering it. Still on the merge layer, they would keep the merge check waiting
// for ever and the count would never be made: the cup would never be full, and the stage would
// wait for the player for good. Caught where they lie, they fill the cup and the stage goes on.
TEST_F(RelayCupTest, BallsAtRestOnTheRimsOrOnTopOfTheHeapAreCaughtSoTheCupFills) {
  startRelay();
  const int before = cup().currentCnt;
  constexpr int kDropped = 200;
  setBallsInPlay(before + kDropped);
  cf::Vec3 at = cup().object().position();
  int dropped = 0;
  for (float rimX : {-3.15f, 3.15f}) {
    BallState* ball = pool().takeBall();
    ball->object().setPosition(at + cf::Vec3{rimX, 3.5f, 0});
    ball->object().setActive(true);
    ++dropped;
  }
  for (; dropped < kDropped; ++dropped) {
    BallState* ball = pool().takeBall();
    float x = -2.6f + 0.4f * static_cast<float>(dropped % 14);
    ball->object().setPosition(at + cf::Vec3{x, 6, 0});
    ball->object().setActive(true);
    frames(1);
  }
  seconds(8);
  ASSERT_TRUE(cup().isFull) << "caught " << cup().currentCnt << " of " << run().ballsInPlay();
  tip();
  seconds(0.3 + RelayCup::kSprayInterval * (run().ballsInPlay() / 7 + 1) + 0.5);
  EXPECT_EQ(run().relayCupsWaiting(), 0) << "the spray is over";
  for (int s = 0; s < 120 && !run().over(); ++s)
    seconds(0.5);
  EXPECT_TRUE(run().over()) << "the stage ended once the sprayed balls were down";
}

}  // namespace
}  // namespace cupfall::testing
