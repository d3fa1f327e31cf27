// Two game sessions in one process share nothing: each has its own stage model, balls, saved
// state and trace, so one played interleaved with the other runs as it would alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/game/autoplay.h"
#include "app/game/game_session.h"

namespace cupfall::testing {
namespace {

SessionOptions botSession(std::uint64_t seed, int stageNumber) {
  SessionOptions o;
  o.persistent = false;
  o.keepTrace = true;
  o.seed = seed;
  o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  o.publisher.settings.developmentReportUrl.clear();
  o.publisher.analyticsCheckSeconds = 0;
  o.beforeLoad = [stageNumber](cf::KeyValueStore& s) {
    s.setInt("BallStageLevel", stageNumber);
    s.setInt("ClearZero", 111);
  };
  return o;
}

std::unique_ptr<GameSession> botPlayed(std::uint64_t seed, int stageNumber) {
  SessionOptions o = botSession(seed, stageNumber);
  return std::make_unique<GameSession>(o, std::make_unique<AutoplayInput>(seed, o.screen));
}

/// True once the session's first attempt ended and a clear has paid out.
bool done(const GameSession& s) {
  return !s.stageEnds().empty() && !s.payoutPending();
}

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMostFrames = 60 * 120;

TEST(TwoSessions, PlayedInterleavedEachRunsAsItWouldAlone) {
  auto first = botPlayed(1, 0);
  auto second = botPlayed(2, 3);
  for (int f = 0; f < kMostFrames && !(done(*first) && done(*second)); ++f) {
    if (!done(*first)) first->step(kFrame);
    if (!done(*second)) second->step(kFrame);
  }
  ASSERT_TRUE(done(*first) && done(*second));

  auto alone = botPlayed(1, 0);
  for (int f = 0; f < kMostFrames && !done(*alone); ++f)
    alone->step(kFrame);
  const std::vector<std::string>& mixed = first->trace()->lines();
  const std::vector<std::string>& own = alone->trace()->lines();
  auto differs = std::mismatch(mixed.begin(), mixed.end(), own.begin(), own.end());
  EXPECT_TRUE(differs.first == mixed.end() && differs.second == own.end())
      << (differs.first != mixed.end() ? *differs.first : "(ends)")
      << "\n   alone: " << (differs.second != own.end() ? *differs.second : "(ends)") << "\n"
      << "the other session changed what happened in this one";

  // Each counts its own balls and saves its own stage.
  for (GameSession* s : {first.get(), second.get()}) {
    const StageEnd& end = s->stageEnds().front();
    EXPECT_EQ(end.ballCount, end.goalBalls) << "every ball counted in play arrived or was lost";
  }
  EXPECT_EQ(first->stageEnds().front().stage, 1);
  EXPECT_EQ(second->stageEnds().front().stage, 4);
  auto savedStage = [](GameSession& s) { return s.store().getInt("BallStageLevel", -1); };
  EXPECT_EQ(savedStage(*first), first->stageEnds().front().cleared ? 1 : 0);
  EXPECT_EQ(savedStage(*second), second->stageEnds().front().cleared ? 4 : 3);
  EXPECT_EQ(first->stage().stageNumber(), savedStage(*first));
  EXPECT_EQ(second->stage().stageNumber(), savedStage(*second));
}

}  // namespace
}  // namespace cupfall::testing
