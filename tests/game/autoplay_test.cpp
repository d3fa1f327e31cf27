// The bot through the same pointer a player uses, on the real game scene: on a relay cup (a lead
// section funnels the balls into a relay cup over a row whose best brick, X5, stands right of the
// cup), and its colour taps on balls that come one at a time.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/autoplay.h"
#include "app/game/game_session.h"
#include "balls/ball_pool.h"
#include "balls/launch_cup.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "registry/game_parts.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(CUPFALL_SOURCE_DIR) / "tests/game/data";
const fs::path kScene = fs::path(CUPFALL_SOURCE_DIR) / "assets/scenes/game.json";

/// The game time and the line of the first trace event of `kind`, if any.
struct Event {
  double t = 0;
  std::string line;
};
std::optional<Event> first(GameSession& session, const std::string& kind) {
  for (const std::string& line : session.trace()->lines()) {
    if (line.find("\"event\":\"" + kind + "\"") == std::string::npos) continue;
    std::size_t at = line.find("\"t\":");
    return Event{std::stod(line.substr(at + 4)), line};
  }
  return std::nullopt;
}

double numberAfter(const std::string& line, const std::string& key) {
  std::size_t at = line.find("\"" + key + "\":");
  return at == std::string::npos ? 1e9 : std::stod(line.substr(at + key.size() + 3));
}

/// A traced, unsaved game of seed 3 on the course `course` at stage number 1, its first launch
/// already reported.
SessionOptions botAtStageOne(const char* course) {
  SessionOptions o;
  o.persistent = false;
  o.keepTrace = true;
  o.seed = 3;
  o.scenePath = kScene;
  o.coursePath = kData / course;
  o.publisher.settings.developmentReportUrl.clear();
  o.beforeLoad = [](cf::KeyValueStore& s) {
    s.setInt("BallStageLevel", 1);
    s.setInt("ClearZero", 111);
  };
  return o;
}

TEST(Autoplay, WaitsForARelayCupToFillThenDragsItOverTheBestBrickAndTips) {
  SessionOptions o = botAtStageOne("relay-bot/stages.json");
  GameSession session(o, std::make_unique<AutoplayInput>(o.seed));
  for (int f = 0; f < 60 * 30 && !first(session, "relay_spray"); ++f)
    session.step();

  auto full = first(session, "relay_full");
  auto held = first(session, "relay_held");
  auto released = first(session, "relay_released");
  ASSERT_TRUE(full && held && released && first(session, "relay_spray"));
  // No press before the cup shows full, and a person's reaction time after it.
  EXPECT_GE(held->t - full->t, 0.2);
  // Over the X5 brick, as far right as the cup reaches (inside its drag limit of 3.2), and so
  // turned +180 degrees.
  double x = numberAfter(released->line, "x");
  EXPECT_GT(x, 2.8);
  EXPECT_LT(x, 3.2);
  EXPECT_EQ(numberAfter(released->line, "turn"), 180);
}

// Each row holds a blue X3 on the left and an orange X2 on the right. The bot tips its cup over
// the blue X3; its balls are then held still high above the row, and balls are let fall onto the
// row one at a time, each alone before the bot's eyes, at the x of each case (left: blue, right:
// orange); what leaves the row is taken aside. A trickle onto the other colour makes it switch; a
// stray pair, or a stream spread over both bricks, does not.
struct TrickleCase {
  const char* name;
  std::vector<float> xs;
  bool switches;
};

void PrintTo(const TrickleCase& c, std::ostream* os) {
  *os << c.name << ": balls at x " << ::testing::PrintToString(c.xs)
      << (c.switches ? ", switches" : ", keeps its colour");
}

class AutoplayTrickle : public ::testing::TestWithParam<TrickleCase> {};

TEST_P(AutoplayTrickle, SwitchesForATrickleOntoTheOtherColourOnly) {
  SessionOptions o = botAtStageOne("colour-bot/stages.json");
  GameSession session(o, std::make_unique<AutoplayInput>(o.seed));
  GameParts& parts = *GameParts::of(session.world());
  cf::SceneObject& cup = parts.cup->object();
  // Balls that left the top row are held still beside the course, high up, at once: the camera
  // would follow them down, away from the top row.
  auto frames = [&](double seconds) {
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      session.step();
      for (int i = 0; i < cup.childCount(); ++i) {
        auto* ball = cup.child(i)->getComponent<BallState>();
        if (!ball || !ball->object().activeSelf() || ball->level() < 1) continue;
        ball->object().setPosition({30, 14, -1.5f});
        ball->object().getComponent<cf::RigidBody>()->setKinematic(true);
      }
    }
  };
  for (int f = 0; f < 60 * 5 && !first(session, "cup_released"); ++f)
    session.step();
  auto released = first(session, "cup_released");
  ASSERT_TRUE(released);
  ASSERT_LT(numberAfter(released->line, "x"), 0) << "tipped over the blue X3";
  frames(0.5);
  for (int i = 0; i < cup.childCount(); ++i) {
    cf::SceneObject& ball = *cup.child(i);
    auto* body = ball.getComponent<cf::RigidBody>();
    if (!ball.activeSelf() || !ball.getComponent<BallState>() || !body) continue;
    ASSERT_GT(ball.position().y, 8) << "the set held far above the row";
    body->setKinematic(true);
  }

  for (float x : GetParam().xs) {
    BallState* ball = parts.pool->takeBall();
    ASSERT_TRUE(ball);
    ball->object().setPosition({x, 2, 0});
    ball->object().setActive(true);
    ball->setLevel(0);
    ball->object().getComponent<cf::RigidBody>()->setVelocity({0, -6, 0});
    frames(0.6);  // it reaches the row, 5.4 below, in about half a second
  }
  frames(1);
  EXPECT_EQ(first(session, "colour_switch").has_value(), GetParam().switches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoplayTrickle,
    ::testing::Values(TrickleCase{"ThreeOntoTheOtherColour", {3, 3.5f, 3}, true},
                      TrickleCase{"ThreeMoreAfterOneOntoTheShownColour", {-3, 3, 3.5f, 3}, true},
                      TrickleCase{"AStrayPairOntoTheOtherColour", {3, 3.5f}, false},
                      TrickleCase{"SpreadOverBothBricks", {3, -3, 3.5f, -3.5f, 3, -3}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cupfall::testing
