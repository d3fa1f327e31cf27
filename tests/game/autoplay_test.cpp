// The bot on a relay cup, through the same pointer a player uses, on the real game scene: a
// lead section funnels the balls into a relay cup over a row whose best brick (X5) stands right
// of the cup.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/game/autoplay.h"
#include "app/game/game_session.h"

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

TEST(Autoplay, WaitsForARelayCupToFillThenDragsItOverTheBestBrickAndTips) {
  SessionOptions o;
  o.persistent = false;
  o.keepTrace = true;
  o.seed = 3;
  o.scenePath = kScene;
  o.coursePath = kData / "relay-bot/stages.json";
  o.publisher.settings.developmentReportUrl.clear();
  o.beforeLoad = [](cf::KeyValueStore& s) {
    s.setInt("BallStageLevel", 1);
    s.setInt("ClearZero", 111);
  };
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

}  // namespace
}  // namespace cupfall::testing
