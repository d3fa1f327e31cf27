#pragma once
// The ranking board of the clear screen: the player climbs past simulated players after every
// cleared stage. The board keeps the player's rank, best score and total score in the saved
// state, written with the stage's payout so that a clear is kept whole or not at all, and
// invents the neighbouring rows (rank, flag, nickname) as they scroll into view; a
// table of divisors turns a stage's score into a rank gain, fast far down the board and slow
// near the top. Ten rows are recycled for any gain and the scroll never runs more than 50
// steps, all within one second. The player starts at rank 16433.

#include <array>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/core/tween.h"
#include "stage/saved_state.h"

namespace cf {
class UiRect;
class UiText;
class UiImage;
}  // namespace cf

namespace cupfall {

/// The rank gain a score earns at `rank`, before the 3 ranks every clear gains anyway.
int rankGainFor(int rank, int score);

/// One simulated player's row: its rank, flag and nickname.
class RankingRow : public cf::ComponentOf<RankingRow> {
 public:
  cf::UiText* rankText = nullptr;
  cf::UiImage* flag = nullptr;
  cf::UiText* nickname = nullptr;
};

/// A burst shown at the rank-up: each time it is enabled it grows taller than wide and fades.
class RankBurst : public cf::ComponentOf<RankBurst> {
 public:
  /// The end scale of the burst.
  cf::Vec3 endScale{2.5f, 5, 2.5f};

  void OnEnable() override;
  void OnDisable() override;
};

class RankingBoard : public cf::ComponentOf<RankingBoard> {
 public:
  /// A rank read from the saved state outside 1..16433 (or missing) is this.
  static constexpr int kStartRank = cupfall::kStartRank;
  /// The most scroll steps of one rank-up.
  static constexpr int kMostSteps = 50;
  /// The scroll of a rank-up lasts this long, in seconds, whatever the gain.
  static constexpr float kScrollSeconds = 1;
  /// Rows are this far apart, in canvas units.
  static constexpr float kRowSpacing = 90;

  /// The ten simulated rows, bottom to top at rest (row i at y = -270 + 90 i).
  std::vector<RankingRow*> rows;
  /// The player's row, at row 3's rest height and drawn over the rows.
  cf::UiRect* playerRow = nullptr;
  cf::UiText* playerRankText = nullptr;
  cf::UiText* playerTotalText = nullptr;
  /// This clear's score.
  cf::UiText* currentScoreText = nullptr;
  cf::UiText* bestScoreText = nullptr;
  /// The rank gain label, hidden at rest: it stands above and beside the player's row (which
  /// pops larger as the gain shows), clear of the rows.
  cf::UiText* gainText = nullptr;
  /// How far the gain label rises as it fades, in canvas units: short of the scores above.
  float gainRise = 45;
  /// The two bursts shown at the rank-up.
  std::array<cf::SceneObject*, 2> bursts{};
  /// Flag pictures of the simulated players.
  std::vector<std::string> flags;
  /// Nicknames of the simulated players; the first 100 are drawn.
  std::vector<std::string> nicknames;
  /// From the score to the pop of the player's row.
  cf::Wait startWait{0.5f};
  /// The board's window: rows farther than this from the player's row (canvas units) fade
  /// out over half a row, through the alpha group on each row.
  float visibleHalfHeight = 135;

  /// The rank-up is announced (the reward choice opens now), with the gain shown.
  cf::FreshOnCopy<cf::Signal<int>> announced;

  /// Reads the saved rank, best and total score.
  void OnCreate() override;
  /// Fades the rows at the window's edges.
  void OnUpdate() override;

  /// Takes a clear's score: shows the new scores and rank, then animates the rank-up. At first
  /// place the scores still count, but the board stands still and announces no gain.
  void score(int score);
  /// Writes the best score, total score and rank to the saved state; the stage's payout
  /// calls it, so a run stopped before the payout keeps none of the clear.
  void keepScores();
  /// Rows back to rest, bursts hidden (a new stage).
  void reset();

  int rank() const { return rank_; }
  int bestScore() const { return bestScore_; }
  int totalScore() const { return totalScore_; }

 private:
  cf::Routine rankUp();
  void fillAround(int rank);
  void fillRow(int index, bool scrolling);
  void scrollStep(float seconds);
  void announce();
  void addScore(int score);
  void finishStepTweens();

  int bestScore_ = 0;
  int totalScore_ = 0;
  int rank_ = kStartRank;
  int nextRowRank_ = 0;  // the rank the next refilled row carries; counts down
  int gain_ = 3;         // ranks gained by the current clear; 3 after every reset
  int nextRow_ = 0;      // the row refilled next, 0 to 9
  int announcedGain_ = 0;
  bool atTop_ = false;  // the clear began at first place
  std::vector<cf::Tween> stepTweens_;
};

}  // namespace cupfall
