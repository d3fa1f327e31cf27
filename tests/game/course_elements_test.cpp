// Count walls, moving obstacles and wind zones on the real game scene, laid out from the small
// course in tests/game/data/course-elements, with balls dropped on them through the real
// physics step and the real triggers. The stage they stand in is a stand-in here: the balls in
// play, the stage number and the reset are what the test says.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/game/game_session.h"
#include "course/count_wall.h"
#include "course/moving_obstacle.h"
#include "course/wind_zone.h"
#include "model/stage_facts.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/signal.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/text_label.h"
#include "stage/stage_flow.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCourse = fs::path(CUPFALL_SOURCE_DIR) / "tests/game/data/course-elements";
const fs::path kScene = fs::path(CUPFALL_SOURCE_DIR) / "assets/scenes/game.json";
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kBallLayer = 13;

class CourseElements : public ::testing::Test {
 protected:
  /// The game at `stageNumber`: every section shows its pattern of that number.
  void start(int stageNumber) {
    SessionOptions o;
    o.persistent = false;
    o.scenePath = kScene;
    o.coursePath = kCourse / "stages.json";
    o.publisher.settings.developmentReportUrl.clear();
    o.publisher.analyticsCheckSeconds = 0;
    o.beforeLoad = [=](cf::KeyValueStore& s) {
      s.setInt("BallStageLevel", stageNumber);
      s.setInt("ClearZero", 111);
    };
    session = std::make_unique<GameSession>(o);
    frames(2);
    setBallsInPlay(1000);
  }

  /// Brings the balls in play to `n`, as balls poured into play would.
  void setBallsInPlay(int n) {
    int delta = n - session->stage().ballsInPlay();
    if (delta != 0) stageFactsOf(world())->ballsSpawned(delta);
  }
  /// A retry, as the fail screen's button starts it: the stage is laid out again.
  void retry() {
    auto* flow = world().find("Stage Flow")->getComponent<cupfall::StageFlow>();
    flow->retry(nullptr);
    seconds(2.05f);  // the retry's pause
  }

  cf::World& world() { return session->world(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      session->step(kFrame);
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }

  /// An element of the pattern section `section` (from 1) shows, by its path in the pattern.
  cf::SceneObject& shown(int section, const std::string& path) {
    cf::SceneObject* root = world().find("Course");
    cf::SceneObject* s = root ? root->findChild("Section " + std::to_string(section)) : nullptr;
    for (cf::SceneObject* pattern : s ? s->children() : std::vector<cf::SceneObject*>{}) {
      if (!pattern->activeSelf()) continue;
      if (cf::SceneObject* o = pattern->findPath(path)) return *o;
    }
    throw std::runtime_error("section " + std::to_string(section) + " shows no " + path);
  }
  /// Switches an element's pattern off and on, as the stage layout does at every reset.
  static void layOutAgain(cf::SceneObject& element) {
    element.parent()->setActive(false);
    element.parent()->setActive(true);
  }

  /// A ball as the game's are: tagged, on the ball layer, held in the course plane.
  cf::SceneObject& ball(cf::Vec3 at) {
    cf::SceneObject& b = world().create("Test Ball");
    b.setTag("Ball");
    b.setLayer(kBallLayer);
    b.setPosition(at);
    b.addComponent<cf::SphereCollider>().setRadius(0.1f);
    auto& body = b.addComponent<cf::RigidBody>();
    body.setDrag(1);
    body.lockZ();
    return b;
  }

  CountWall& wall() { return *shown(1, "Count Wall 1").getComponent<CountWall>(); }
  /// Drops balls one at a time onto the wall, each once the last is counted; false when a ball
  /// was not counted within a second.
  bool dropOnto(CountWall& w, int balls) {
    cf::Vec3 top = w.object().position() + cf::Vec3{0, 1.2f, 0};
    for (int i = 0; i < balls; ++i) {
      int before = w.currentWeight;
      ball(top + cf::Vec3{-5.0f + 0.7f * static_cast<float>(i % 15), 0, 0});
      for (int f = 0; f < 60 && w.currentWeight == before; ++f)
        frames(1);
      if (w.currentWeight == before) return false;
    }
    return true;
  }

  std::unique_ptr<GameSession> session;
};

std::vector<cf::SceneObject*> piecesOf(CountWall& w) {
  std::vector<CountWallPiece*> marks;
  w.object().getComponentsInChildren(marks, true);
  std::vector<cf::SceneObject*> out;
  for (CountWallPiece* m : marks)
    out.push_back(&m->object());
  return out;
}

// ---------------------------------------------------------------- count wall

TEST_F(CourseElements, FifteenBallsSagAWallOfFifteenToPointNineAndBreakItOnTheFifteenth) {
  start(0);
  CountWall& w = wall();
  ASSERT_EQ(w.targetWeight, 15);
  EXPECT_EQ(w.object().getComponentInChildren<cf::TextLabel>()->text, "15");
  EXPECT_FLOAT_EQ(w.weightStep, 0.06f);
  int breaks = 0;
  cf::Subscription counted = w.breaks.subscribe([&] { ++breaks; });
  cf::SceneObject& middle = *piecesOf(w).at(0);
  float restY = middle.localPosition().y;

  // The number counts down as the balls land, on the label and its shadow alike.
  std::vector<cf::TextLabel*> labels;
  w.object().getComponentsInChildren(labels, true);
  ASSERT_EQ(labels.size(), 2u);
  ASSERT_TRUE(dropOnto(w, 1));
  for (cf::TextLabel* label : labels)
    EXPECT_EQ(label->text, "14");
  ASSERT_TRUE(dropOnto(w, 13));
  frames(2);
  for (cf::TextLabel* label : labels)
    EXPECT_EQ(label->text, "1");
  EXPECT_NEAR(w.weight(), 0.84f, 1e-4f);
  EXPECT_FALSE(w.isCrash);
  EXPECT_TRUE(w.holdsBalls());
  EXPECT_LT(middle.localPosition().y, restY - 0.3f);  // the middle sags with the weight

  ASSERT_TRUE(dropOnto(w, 1));
  EXPECT_NEAR(w.weight(), 0.9f, 1e-4f);
  EXPECT_TRUE(w.isCrash);
  EXPECT_FALSE(w.holdsBalls());
  seconds(0.25f);
  EXPECT_EQ(breaks, 1);
  // The break shakes the picture sideways for a moment, then it stands still again.
  const cf::Camera& camera = *world().find("Main Camera")->getComponent<cf::Camera>();
  EXPECT_GT(std::fabs(camera.lensShift.x), 0.005f);
  for (cf::SceneObject* piece : piecesOf(w)) {
    EXPECT_FALSE(piece->getComponent<cf::RigidBody>()->isKinematic()) << piece->name();
    EXPECT_TRUE(piece->findChild("Crash Effect")->activeSelf()) << piece->name();
  }
  seconds(1.2f);
  for (cf::SceneObject* piece : piecesOf(w))
    EXPECT_FALSE(piece->activeSelf()) << piece->name();
  EXPECT_EQ(labels[0]->text, "0");
  EXPECT_EQ(camera.lensShift.x, 0);
  // At a reset the wall needs all fifteen again.
  w.resetWall();
  EXPECT_EQ(labels[0]->text, "15");
  // The balls fall on through where the wall stood.
  seconds(1.0f);
  int below = 0, balls = 0;
  for (cf::SceneObject* root : world().roots()) {
    if (root->name() != "Test Ball") continue;
    ++balls;
    below += root->position().y < w.object().position().y - 2 ? 1 : 0;
  }
  EXPECT_EQ(below, balls);
  EXPECT_EQ(breaks, 1);
}

TEST_F(CourseElements, AWallDrawsTwentyOrThirtyFromMinus55DownAndTenOrFifteenAbove) {
  start(1);
  CountWall& w = wall();
  struct Case {
    float y;
    std::set<int> targets;
  };
  const Case cases[] = {
      {-55.0f, {20, 30}}, {-54.9f, {10, 15}}, {-10.0f, {10, 15}}, {-200.0f, {20, 30}}};
  for (const Case& c : cases) {
    cf::Vec3 p = w.object().position();
    w.object().setPosition({p.x, c.y, p.z});
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) {
      layOutAgain(w.object());
      drawn.insert(w.targetWeight);
      EXPECT_EQ(w.object().getComponentInChildren<cf::TextLabel>()->text,
                std::to_string(w.targetWeight));
    }
    EXPECT_EQ(drawn, c.targets) << "at y = " << c.y;
  }
}

TEST_F(CourseElements, FromStageNumber21AFixedWallDrawsAndKeepsDrawing) {
  start(20);
  CountWall& w = wall();
  layOutAgain(w.object());
  EXPECT_EQ(w.targetWeight, 15);
  start(21);
  CountWall& drawing = wall();
  std::set<int> drawn;
  for (int i = 0; i < 30; ++i) {
    layOutAgain(drawing.object());
    drawn.insert(drawing.targetWeight);
  }
  EXPECT_EQ(drawn, (std::set<int>{10, 15}));
  // For as long as the scene lasts: a retry lays the wall out again, drawing still.
  retry();
  drawn.clear();
  for (int i = 0; i < 30; ++i) {
    layOutAgain(drawing.object());
    drawn.insert(drawing.targetWeight);
  }
  EXPECT_EQ(drawn, (std::set<int>{10, 15}));
}

TEST_F(CourseElements, TenBallsInPlayAllOnAWallOfFifteenFailTheStageOnce) {
  start(0);
  setBallsInPlay(10);
  CountWall& w = wall();
  int fails = 0;
  cf::Subscription failed = w.holdsEveryBall.subscribe([&] { ++fails; });
  ASSERT_TRUE(dropOnto(w, 9));
  seconds(1.5f);
  EXPECT_EQ(fails, 0);  // nine of ten: the stage goes on
  ASSERT_TRUE(dropOnto(w, 1));
  seconds(0.55f);  // the next check, at most half a second later
  EXPECT_EQ(fails, 1);
  EXPECT_FALSE(w.isCrash);
  EXPECT_TRUE(w.holdsBalls());
  seconds(2);
  EXPECT_EQ(fails, 1);
}

TEST_F(CourseElements, ABrokenWallNeverFailsTheStage) {
  start(0);
  CountWall& w = wall();
  int fails = 0;
  cf::Subscription failed = w.holdsEveryBall.subscribe([&] { ++fails; });
  ASSERT_TRUE(dropOnto(w, 15));
  setBallsInPlay(15);  // every ball in play lies in the volume, but the wall is broken
  seconds(2);
  EXPECT_EQ(fails, 0);
}

TEST_F(CourseElements, AWallLowInTheCourseBlowsEveryPieceApart) {
  start(0);
  CountWall& w = wall();
  cf::Vec3 p = w.object().position();
  w.object().setPosition({p.x, -200, p.z});
  layOutAgain(w.object());
  bool broken = false;
  cf::Subscription s = w.breaks.subscribe([&] { broken = true; });
  ASSERT_TRUE(dropOnto(w, 15));
  for (int i = 0; i < 30 && !broken; ++i)
    frames(1);
  ASSERT_TRUE(broken);
  frames(3);  // the explosion acts in the next physics step
  for (cf::SceneObject* piece : piecesOf(w)) {
    EXPECT_GT(piece->getComponent<cf::RigidBody>()->velocity().y, 0.5f)
        << piece->name() << " was not thrown";
  }
}

TEST_F(CourseElements, AWallResetMidCrashStandsWholeWhenLaidOutAgain) {
  start(0);
  CountWall& w = wall();
  ASSERT_TRUE(dropOnto(w, 15));
  seconds(0.6f);  // blown apart, shrinking
  retry();
  seconds(1.5f);  // past the end of the crash's shrinking
  EXPECT_FALSE(w.isCrash);
  EXPECT_EQ(w.currentWeight, 0);
  EXPECT_FLOAT_EQ(w.weight(), 0);
  for (cf::SceneObject* piece : piecesOf(w)) {
    EXPECT_TRUE(piece->activeSelf()) << piece->name();
    EXPECT_GT(piece->localScale().x, 2.0f) << piece->name();
    EXPECT_TRUE(piece->getComponent<cf::RigidBody>()->isKinematic()) << piece->name();
    EXPECT_FALSE(piece->findChild("Crash Effect")->activeSelf()) << piece->name();
  }
  // It holds balls again.
  ball(w.object().position() + cf::Vec3{0, 1.2f, 0});
  seconds(1);
  EXPECT_EQ(w.currentWeight, 1);
}

// ---------------------------------------------------------------- moving obstacles

/// The pose that a movement changes: where the bar is and how it is turned.
struct Pose {
  cf::Vec3 position;
  cf::Quat rotation;
};
Pose poseOf(const cf::SceneObject& o) {
  return {o.position(), o.rotation()};
}
float apart(const Pose& a, const Pose& b) {
  return (a.position - b.position).length() + cf::angleBetween(a.rotation, b.rotation) / 10;
}

TEST_F(CourseElements, EveryMovementStopsAtTheFirstTouchAndStartsOverWhenLaidOutAgain) {
  struct Case {
    int stage;
    const char* obstacle;
    float touchAfter;  // seconds of movement before the ball
  };
  const Case cases[] = {
      {0, "Obstacle 1", 0.7f},  // swing
      {0, "Obstacle 2", 0.7f},  // turn
      {1, "Obstacle 1", 0.5f},  // slide
      {1, "Obstacle 2", 0.3f},  // steps, in the middle of a move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage) + " " + c.obstacle);
    start(c.stage);
    cf::SceneObject& bar = shown(2, std::string(c.obstacle) + "/Bar");
    auto& mover = *bar.getComponent<MovingObstacle>();
    layOutAgain(*bar.parent());  // from here on the test keeps the time
    Pose start = poseOf(bar);
    seconds(c.touchAfter);
    ASSERT_GT(apart(poseOf(bar), start), 0.05f) << "not moving";
    // A ball in the bar's trigger, just clear of the bar.
    ball(bar.position() + cf::Vec3{0, 0.4f, 0});
    frames(3);
    // Stopped at once; a step under way keeps its tween to the end.
    if (mover.movement != MovingObstacle::Movement::Steps) {
      EXPECT_FALSE(mover.moving.has_value());
    }
    seconds(0.6f);  // a step under way finishes
    if (mover.movement == MovingObstacle::Movement::Steps) {
      EXPECT_NEAR(bar.position().x, -0.25f, 0.01f);  // the whole of its first step
    }
    Pose stopped = poseOf(bar);
    seconds(2.5f);
    EXPECT_LT(apart(poseOf(bar), stopped), 1e-3f) << "moved after the touch";
    // A second ball changes nothing.
    ball(bar.position() + cf::Vec3{0, 0.4f, 0});
    seconds(1);
    EXPECT_LT(apart(poseOf(bar), stopped), 1e-3f);

    layOutAgain(*bar.parent());
    EXPECT_LT(apart(poseOf(bar), start), 1e-3f) << "not back at its start";
    seconds(c.touchAfter);
    EXPECT_GT(apart(poseOf(bar), start), 0.05f) << "not moving again";
  }
}

TEST_F(CourseElements, SlidesAndSwingsReachJustInsideTheRails) {
  // The swing (3 wide, from x = -3) goes to x = 5 in 1.5 s and back; the slide (2.5 wide, from
  // x = -4) goes to x = 5.25 in 1 s and starts again from -4. A tween's clock starts in the
  // frame after it is made.
  start(0);
  cf::SceneObject& swing = shown(2, "Obstacle 1/Bar");
  layOutAgain(*swing.parent());
  EXPECT_NEAR(swing.position().x, -3, 1e-3f);
  frames(1 + 90);
  EXPECT_NEAR(swing.position().x, 5, 1e-3f);
  EXPECT_NEAR(swing.position().y, -47, 1e-3f);  // sideways only, in the ball plane
  EXPECT_NEAR(swing.position().z, -1.5f, 1e-3f);
  frames(90);
  EXPECT_NEAR(swing.position().x, -3, 1e-3f);

  start(1);
  cf::SceneObject& slide = shown(2, "Obstacle 1/Bar");
  layOutAgain(*slide.parent());
  frames(1 + 30);
  EXPECT_NEAR(slide.position().x, 0.625f, 0.02f);  // linear: half-way
  frames(29);
  EXPECT_NEAR(slide.position().x, 5.25f - 9.25f / 60, 0.02f);
  frames(2);
  EXPECT_NEAR(slide.position().x, -4 + 9.25f / 60, 0.02f);  // from the start again
}

TEST_F(CourseElements, StepsGoTwiceSidewaysThenJumpBack) {
  start(1);
  cf::SceneObject& block = shown(2, "Obstacle 2/Bar");
  // Two steps of half the reach (6.5 - 1 = 5.5): -3, -0.25, 2.5, then -3 again.
  const float expected[] = {-0.25f, 2.5f, -0.25f, 2.5f};
  for (float x : expected) {
    seconds(1.0f);  // a move takes 0.5 s of every 2
    EXPECT_NEAR(block.position().x, x, 0.02f);
    seconds(1.0f);
  }
}

TEST_F(CourseElements, ATurningBarTurnsInTheBallPlane) {
  start(0);
  cf::SceneObject& bar = shown(2, "Obstacle 2/Bar");
  cf::Quat start = bar.rotation();
  seconds(1.0f);  // 15 degrees each 0.5 s, to the left: counter-clockwise
  EXPECT_NEAR(cf::angleBetween(bar.rotation(), start), 30, 1);
  cf::Vec3 along = bar.rotation() * cf::Vec3{0, 0, 1};  // the bar's length
  EXPECT_NEAR(along.z, 0, 1e-3f);
  EXPECT_GT(along.x * along.y, 0);          // the right end has risen
  EXPECT_NEAR(bar.position().x, 4, 1e-3f);  // turning about its middle
  EXPECT_NEAR(bar.position().y, -53, 1e-3f);
}

// ---------------------------------------------------------------- wind zones

TEST_F(CourseElements, WindPushesBallsTowardsTheCentreLineFromEitherSide) {
  struct Case {
    int stage;
    float x;
    int direction;  // sign of the sideways speed it gives; 0: outside every zone
  };
  const Case cases[] = {{0, -4, +1}, {0, 4, -1}, {1, 0, +1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + ", x = " + std::to_string(c.x));
    start(c.stage);
    cf::SceneObject& b = ball({c.x, -89, -1.5f});
    seconds(0.3f);
    float vx = b.getComponent<cf::RigidBody>()->velocity().x;
    if (c.direction == 0) {
      EXPECT_NEAR(vx, 0, 1e-3f);
    } else {
      EXPECT_GT(vx * static_cast<float>(c.direction), 2.0f);
    }
  }
}

TEST_F(CourseElements, WindBladesTurnWhileTheZoneBlowsAndStandAgainWhenItStops) {
  start(0);
  cf::SceneObject& zone = shown(3, "Wind Zone 1");
  cf::SceneObject& blades = *zone.getComponent<WindZone>()->blades;
  layOutAgain(zone);
  cf::Quat rest = blades.localRotation();
  frames(1 + 18);
  EXPECT_NEAR(cf::angleBetween(blades.localRotation(), rest), 108, 0.1f);  // 360 a second
  zone.parent()->setActive(false);
  EXPECT_LT(cf::angleBetween(blades.localRotation(), rest), 0.01f);
}

}  // namespace
}  // namespace cupfall::testing
