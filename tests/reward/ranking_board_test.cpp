// The ranking board on the real scene: the saved values, the gain table, the scroll and the
// rows it recycles, the announcement, and first place.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "reward_fixture.h"
#include "ui/ranking_board.h"

namespace cupfall::testing {
namespace {

class Ranking : public RewardFixture {
 protected:
  void begin(std::optional<int> savedRank, int best = 0, int total = 0) {
    Options options;
    options.prepare = [=](cf::KeyValueStore& s) {
      if (savedRank) s.setInt("BallPlayerRank", *savedRank);
      s.setInt("BallBestScore", best);
      s.setInt("BallTotalScore", total);
    };
    start(options);
    board = &component<RankingBoard>("Ending Set/Ranking Board");
    announced.clear();
    gainShown = false;
    announcements = board->announced.subscribe([this](int gain) {
      announced.push_back(gain);
      // What the player sees when the rank-up is announced.
      playerRankAtAnnouncement = text("Ending Set/Ranking Board/Player Row/Rank");
      gainShown = at("Ending Set/Ranking Board/Gain").activeSelf();
      gainLabel = text("Ending Set/Ranking Board/Gain");
    });
  }
  std::string text(const std::string& path) { return at(path).getComponent<cf::UiText>()->text; }
  /// Rank texts of the rows standing at each height, visible ones only.
  std::map<int, std::string> visibleRows() {
    std::map<int, std::string> out;
    for (int k = 1; k <= 10; ++k) {
      cf::SceneObject& row = at("Ending Set/Ranking Board/Row " + std::to_string(k));
      if (!row.activeSelf()) continue;
      float y = row.getComponent<cf::UiRect>()->anchoredPosition().y;
      out[static_cast<int>(std::lround(y))] =
          text("Ending Set/Ranking Board/Row " + std::to_string(k) + "/Rank");
    }
    return out;
  }
  /// Scores a clear, lets the animation run to its end and keeps the scores, as the payout
  /// does.
  void score(int s) {
    board->score(s);
    seconds(3.5);
    board->keepScores();
  }

  RankingBoard* board = nullptr;
  cf::Subscription announcements;
  std::vector<int> announced;
  std::string playerRankAtAnnouncement, gainLabel;
  bool gainShown = false;
};

TEST_F(Ranking, AFirstClearFrom16433ClimbsFortyThreeRanks) {
  begin(std::nullopt);
  EXPECT_EQ(text("Ending Set/Ranking Board/Player Row/Rank"), "#16433");
  board->score(120);
  EXPECT_EQ(text("Ending Set/Ranking Board/Player Row/Rank"), "#16433")
      << "the old rank until the end";
  // Rows 1 and 2 leave at the bottom first and come back at the top as 16433 - 7 and - 8.
  std::string entered[2];
  for (int i = 0; i < 120; ++i) {
    frames(1);
    for (int k = 0; k < 2; ++k) {
      std::string row = "Ending Set/Ranking Board/Row " + std::to_string(k + 1);
      if (entered[k].empty() && at(row).getComponent<cf::UiRect>()->anchoredPosition().y > 0)
        entered[k] = text(row + "/Rank");
    }
  }
  EXPECT_EQ(entered[0], "#16426");
  EXPECT_EQ(entered[1], "#16425");
  seconds(3.5);
  EXPECT_EQ(announced, std::vector<int>{43});
  EXPECT_EQ(playerRankAtAnnouncement, "#16390");
  EXPECT_TRUE(gainShown);
  EXPECT_EQ(gainLabel, "+43");
  EXPECT_FALSE(store().hasKey("BallPlayerRank")) << "kept with the payout, not before";
  EXPECT_EQ(store().getInt("BallTotalScore"), 0);
  board->keepScores();
  EXPECT_EQ(store().getInt("BallPlayerRank"), 16390);
  EXPECT_EQ(store().getInt("BallBestScore"), 120);
  EXPECT_EQ(store().getInt("BallTotalScore"), 120);
  EXPECT_EQ(text("Ending Set/Ranking Board/Player Row/Total"), "120");
  EXPECT_EQ(text("Ending Set/Score/Value"), "120");
  EXPECT_EQ(text("Ending Set/Best/Value"), "120");
  // The row under the player's row carries the new rank, its neighbours the next ones.
  auto rows = visibleRows();
  EXPECT_EQ(rows[0], "#16390");
  EXPECT_EQ(rows[90], "#16389");
  EXPECT_EQ(rows[-90], "#16391");
  EXPECT_FALSE(at("Ending Set/Ranking Board/Gain").activeSelf()) << "the label has risen and gone";
  EXPECT_TRUE(at("Ending Set/Ranking Board/Burst 1").activeSelf());
}

TEST_F(Ranking, TheGainFollowsTheDivisorOfTheRank) {
  struct Case {
    int rank, score, gain;
  };
  // The expected gains fit score / divisor + 3 in whole numbers: from rank 10000 on, 120 / 3 + 3 =
  // 43 and 501 / 3 + 3 = 170; from 5000 to 9999, 120 / 6 + 3 = 23. Neighbours such as 10000 and
  // 9999 test both sides of a band's edge. The last two cases are capped at rank - 1, so both end
  // at first place.
  const Case cases[] = {{10000, 120, 43}, {9999, 120, 23},  {5000, 120, 23},   {4999, 120, 5},
                        {3000, 120, 5},   {2999, 120, 3},   {1000, 400, 5},    {999, 700, 3},
                        {500, 4000, 5},   {499, 100000, 3}, {16433, 501, 170}, {3, 1000, 2},
                        {2, 1000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rank) + " scoring " + std::to_string(c.score));
    begin(c.rank);
    score(c.score);
    EXPECT_EQ(announced, std::vector<int>{c.gain});
    EXPECT_EQ(gainLabel, "+" + std::to_string(c.gain));
    EXPECT_EQ(store().getInt("BallPlayerRank"), c.rank - c.gain);
    EXPECT_EQ(playerRankAtAnnouncement, "#" + std::to_string(c.rank - c.gain));
    auto rows = visibleRows();
    EXPECT_EQ(rows[0], "#" + std::to_string(c.rank - c.gain)) << "under the player's row";
    for (auto& [y, rank] : rows)
      EXPECT_GE(std::stoi(rank.substr(1)), 1) << "no row above first place, at y " << y;
  }
}

// A gain above 50 scrolls 50 steps in its second, yet ends with the same neighbours.
TEST_F(Ranking, ALargeGainScrollsFiftyStepsToTheSameNeighbourhood) {
  begin(16433);
  board->score(501);
  cf::SceneObject& row1 = at("Ending Set/Ranking Board/Row 1");
  float last = row1.getComponent<cf::UiRect>()->anchoredPosition().y;
  int wraps = 0;
  for (int i = 0; i < 240; ++i) {
    frames(1);
    float y = row1.getComponent<cf::UiRect>()->anchoredPosition().y;
    wraps += y > last + 400 ? 1 : 0;
    last = y;
  }
  EXPECT_EQ(wraps, 5) << "50 places down is five turns of the ten rows";
  EXPECT_EQ(announced, std::vector<int>{170});
  board->keepScores();
  EXPECT_EQ(store().getInt("BallPlayerRank"), 16263);
  auto rows = visibleRows();
  EXPECT_EQ(rows[0], "#16263");
  EXPECT_EQ(rows[90], "#16262");
  EXPECT_EQ(rows[-90], "#16264");
}

// At first place there is nowhere to climb: no scroll, no gain, no row numbered 0 or below,
// while the scores still count.
TEST_F(Ranking, AtFirstPlaceTheBoardStandsStill) {
  begin(1, 300, 5000);
  std::map<int, float> before;
  board->score(120);
  for (int i = 0; i < 200; ++i) {
    frames(1);
    for (int k = 1; k <= 10; ++k) {
      float y = at("Ending Set/Ranking Board/Row " + std::to_string(k))
                    .getComponent<cf::UiRect>()
                    ->anchoredPosition()
                    .y;
      if (!before.count(k)) before[k] = y;
      ASSERT_EQ(y, before[k]) << "row " << k << " moved";
    }
  }
  EXPECT_EQ(announced, std::vector<int>{0});
  EXPECT_FALSE(gainShown) << "no gain announced";
  board->keepScores();
  EXPECT_EQ(playerRankAtAnnouncement, "#1");
  auto rows = visibleRows();
  for (auto& [y, rank] : rows)
    EXPECT_GE(std::stoi(rank.substr(1)), 2) << "at y " << y;
  EXPECT_EQ(rows[-90], "#2");
  EXPECT_EQ(store().getInt("BallPlayerRank"), 1);
  EXPECT_EQ(store().getInt("BallBestScore"), 300) << "a lower score keeps the best";
  EXPECT_EQ(store().getInt("BallTotalScore"), 5120);
}

// Saved numbers past what the board can reach are put back at load, and a clear adds to them
// without overflowing: a total of -1 once took the total to the 32-bit limit in one clear, and
// a rank near it overflowed as the rows were numbered.
TEST_F(Ranking, SavedScoresAndRanksOutsideTheBoardAreClampedAndAClearAddsSafely) {
  constexpr int kMost = 2147483647;
  struct Case {
    int rank, best, total;                 // saved
    int rankAfter, bestAfter, totalAfter;  // after a clear of 120
  };
  const Case cases[] = {
      {16433, 0, -1, 16390, 120, 120},
      {16433, -5, kMost, 16390, 120, kMost},
      {16433, 500, kMost - 100, 16390, 500, kMost},
      {kMost, 0, 0, 16390, 120, 120},
      {kMost - 2, 0, 0, 16390, 120, 120},
      {16434, 0, 0, 16390, 120, 120},
      {-2147483647 - 1, 0, 0, 16390, 120, 120},
      {2, kMost, 0, 1, kMost, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rank) + ", " + std::to_string(c.best) + ", " +
                 std::to_string(c.total));
    begin(c.rank, c.best, c.total);
    EXPECT_GE(board->rank(), 1);
    EXPECT_LE(board->rank(), 16433);
    EXPECT_GE(board->totalScore(), 0);
    score(120);
    EXPECT_EQ(store().getInt("BallPlayerRank"), c.rankAfter);
    EXPECT_EQ(store().getInt("BallBestScore"), c.bestAfter);
    EXPECT_EQ(store().getInt("BallTotalScore"), c.totalAfter);
    EXPECT_EQ(text("Ending Set/Ranking Board/Player Row/Total"), std::to_string(c.totalAfter));
    auto rows = visibleRows();
    EXPECT_EQ(rows[0], "#" + std::to_string(c.rankAfter));
  }
}

// The rank gain stands beside the player's row and rises short of the scores above the board:
// at no moment of its rise does it cover a row that shows, the player's row or a score.
TEST_F(Ranking, TheRankGainCoversNoRowAndNoScoreAsItRises) {
  begin(std::nullopt);
  board->score(120);
  auto rectOf = [&](const std::string& path) {
    return at(path).getComponent<cf::UiRect>()->screenRect();
  };
  int shown = 0;
  for (int f = 0; f < 6 * 60; ++f) {
    frames(1);
    cf::SceneObject& gain = at("Ending Set/Ranking Board/Gain");
    if (!gain.activeInHierarchy()) continue;
    ++shown;
    cf::Rect label = gain.getComponent<cf::UiRect>()->screenRect();
    std::vector<std::string> covered = {"Ending Set/Ranking Board/Player Row", "Ending Set/Score",
                                        "Ending Set/Coins", "Ending Set/Best"};
    for (int k = 1; k <= 10; ++k) {
      std::string row = "Ending Set/Ranking Board/Row " + std::to_string(k);
      if (at(row).activeSelf() && at(row).getComponent<cf::UiAlphaGroup>()->alpha() > 0)
        covered.push_back(row);
    }
    for (const std::string& path : covered)
      ASSERT_FALSE(overlap(label, rectOf(path))) << path << " at frame " << f;
  }
  EXPECT_GT(shown, 60) << "the gain showed while it rose";
}

TEST_F(Ranking, AMissingOrNonPositiveSavedRankReadsAs16433) {
  for (std::optional<int> saved :
       {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{-7}}) {
    begin(saved);
    EXPECT_EQ(board->rank(), 16433);
    EXPECT_EQ(text("Ending Set/Ranking Board/Player Row/Rank"), "#16433");
  }
  // 1 is the smallest saved rank that is kept, right next to the rejected 0.
  begin(1);
  EXPECT_EQ(board->rank(), 1);
}

// A climb of 43 is four turns of the ten rows plus three places, so the rows are off their
// starting heights when reset() is called. The second clear shows that the board can climb again
// afterwards.
TEST_F(Ranking, TheResetPutsTheRowsBackAndHidesTheBursts) {
  begin(std::nullopt);
  score(120);
  board->reset();
  for (int k = 1; k <= 10; ++k) {
    float y = at("Ending Set/Ranking Board/Row " + std::to_string(k))
                  .getComponent<cf::UiRect>()
                  ->anchoredPosition()
                  .y;
    EXPECT_NEAR(y, -270 + 90 * (k - 1), 1e-3);
  }
  EXPECT_FALSE(at("Ending Set/Ranking Board/Burst 1").activeSelf());
  EXPECT_FALSE(at("Ending Set/Ranking Board/Burst 2").activeSelf());
  announced.clear();
  score(120);
  EXPECT_EQ(announced, std::vector<int>{43});
}

// At rest the rows stand 90 apart: those at 0 and 90 either side must be opaque, those from 180
// outwards invisible. Heights between 135 and 180 are not checked.
TEST_F(Ranking, RowsOutsideTheWindowFadeOut) {
  begin(std::nullopt);
  score(120);
  for (int k = 1; k <= 10; ++k) {
    cf::SceneObject& row = at("Ending Set/Ranking Board/Row " + std::to_string(k));
    float y = std::fabs(row.getComponent<cf::UiRect>()->anchoredPosition().y);
    float alpha = row.getComponent<cf::UiAlphaGroup>()->alpha();
    if (y <= 135) {
      EXPECT_EQ(alpha, 1) << k;
    } else if (y >= 180) {
      EXPECT_EQ(alpha, 0) << k;
    }
  }
}

}  // namespace
}  // namespace cupfall::testing
