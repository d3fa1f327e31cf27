#include "ui/ranking_board.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"
#include "stage/saved_keys.h"

namespace cupfall {

namespace {

constexpr float kRestBottom = -270;   // row 0's rest height; row i rests 90 i higher
constexpr float kWrapBelow = -350;    // a row this low has left the board at the bottom
constexpr float kWrapDistance = 900;  // ten rows: from below the bottom to the top
constexpr int kRowsAbovePlayer = 3;   // row 3 rests under the player's row
constexpr int kDrawnNicknames = 100;  // only the first 100 nicknames are drawn
constexpr float kPop = 1.2f;

void setText(cf::UiText* text, const std::string& s) {
  if (text) text->text = s;
}

std::string rankLabel(int rank) {
  return "#" + std::to_string(rank);
}

}  // namespace

int rankGainFor(int rank, int score) {
  int divisor = rank >= 10000  ? 3
                : rank >= 5000 ? 6
                : rank >= 3000 ? 50
                : rank >= 1000 ? 200
                : rank >= 500  ? 2000
                               : 0;
  return divisor == 0 ? 0 : std::max(score, 0) / divisor;
}

// ---------------------------------------------------------------- bursts

void RankBurst::OnEnable() {
  if (auto* image = object().getComponent<cf::UiImage>()) {
    cf::colorTo(*image, cf::Color::rgba8(255, 255, 255, 0), 0.8f).setEase(cf::Ease::OutSine);
  }
  cf::scaleTo(object(), endScale, 0.8f).setEase(cf::Ease::Linear);
}

void RankBurst::OnDisable() {
  // A burst hidden halfway must not go on fading while hidden.
  world().tweens().killTarget(object());
  if (auto* image = object().getComponent<cf::UiImage>()) image->color = cf::Color::white();
  object().setLocalScale({1, 1, 1});
}

// ---------------------------------------------------------------- board

void RankingBoard::OnCreate() {
  // The saved state was checked at load; a store given without that check still cannot put
  // the board outside its ranks.
  if (const cf::KeyValueStore* store = world().service<cf::KeyValueStore>()) {
    bestScore_ = std::clamp(store->getInt(keys::kBestScore, 0), 0, kMaxScore);
    totalScore_ = std::clamp(store->getInt(keys::kTotalScore, 0), 0, kMaxScore);
    int saved = store->getInt(keys::kPlayerRank, 0);
    rank_ = saved >= 1 && saved <= kStartRank ? saved : kStartRank;
  }
  setText(bestScoreText, std::to_string(bestScore_));
  setText(playerRankText, rankLabel(rank_));
  setText(playerTotalText, std::to_string(totalScore_));
}

void RankingBoard::OnUpdate() {
  float playerY = playerRow ? playerRow->anchoredPosition().y : 0;
  for (RankingRow* row : rows) {
    auto* group = row ? row->object().getComponent<cf::UiAlphaGroup>() : nullptr;
    auto* rect = row ? row->object().getComponent<cf::UiRect>() : nullptr;
    if (!group || !rect) continue;
    float outside = std::fabs(rect->anchoredPosition().y - playerY) - visibleHalfHeight;
    group->setAlpha(1 - outside / (kRowSpacing * 0.5f));
  }
}

void RankingBoard::score(int score) {
  atTop_ = rank_ == 1;
  addScore(score);
  // At first place there is nowhere to climb: the board shows first place without a scroll.
  fillAround(rank_);
  if (!atTop_) {
    gain_ += rankGainFor(rank_, score);
    setText(playerRankText, rankLabel(rank_));  // the old rank until the announcement
    gain_ = std::min(gain_, rank_ - 1);
    rank_ -= gain_;
  }
  setText(playerTotalText, std::to_string(totalScore_));
  stopRoutine("rankUp");
  startRoutine(rankUp(), "rankUp");
}

void RankingBoard::addScore(int score) {
  score = std::max(score, 0);
  setText(currentScoreText, std::to_string(score));
  if (bestScore_ < score) {
    bestScore_ = score;
    setText(bestScoreText, std::to_string(bestScore_));
  }
  totalScore_ =
      static_cast<int>(std::min<long long>(static_cast<long long>(totalScore_) + score, kMaxScore));
}

void RankingBoard::keepScores() {
  cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  if (!store) return;
  store->setInt(keys::kBestScore, bestScore_);
  store->setInt(keys::kTotalScore, totalScore_);
  store->setInt(keys::kPlayerRank, rank_);
}

// Row 0 carries rank + 3 and row 9 rank - 6; row 3, under the player's row, is hidden.
void RankingBoard::fillAround(int rank) {
  nextRowRank_ = rank + kRowsAbovePlayer;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    fillRow(i, false);
}

void RankingBoard::fillRow(int index, bool scrolling) {
  RankingRow* row = rows[static_cast<std::size_t>(index)];
  int rank = nextRowRank_--;
  if (!row) return;
  // No rank above first place: rows that would be numbered 0, -1, ... stay hidden.
  bool underPlayer = index == kRowsAbovePlayer && !scrolling;
  row->object().setActive(rank >= 1 && !underPlayer);
  setText(row->rankText, rankLabel(rank));
  cf::Random& random = world().random();
  if (row->flag && !flags.empty()) {
    row->flag->picture =
        flags[static_cast<std::size_t>(random.range(0, static_cast<int>(flags.size())))];
  }
  int drawn = std::min(kDrawnNicknames, static_cast<int>(nicknames.size()));
  if (drawn > 0)
    setText(row->nickname, nicknames[static_cast<std::size_t>(random.range(0, drawn))]);
}

cf::Routine RankingBoard::rankUp() {
  co_await startWait;
  if (playerRow) cf::scaleTo(playerRow->object(), kPop, 0.2f).setEase(cf::Ease::Linear);
  announcedGain_ = gain_;
  int steps = 0;
  if (!atTop_) {
    // The rows skipped by the cap still count, so the final neighbourhood is the same.
    if (gain_ > kMostSteps) nextRowRank_ += kMostSteps - gain_;
    steps = std::min(gain_, kMostSteps);
  }
  co_await cf::Wait{0.4f};
  // The scroll lasts one second whatever the gain. A step may be shorter than a frame: each
  // frame takes the steps that have come due, so no step lasts a frame longer than its share.
  if (steps > 0) {
    const float step = kScrollSeconds / static_cast<float>(steps);
    const double began = world().time().time;
    for (int taken = 0; taken < steps;) {
      const double elapsed = world().time().time - began;
      for (; taken < steps && taken * static_cast<double>(step) <= elapsed + 1e-6; ++taken)
        scrollStep(step);
      if (taken < steps) co_await cf::nextFrame;
    }
    const double left = began + kScrollSeconds - world().time().time;
    if (left > 0) co_await cf::Wait{static_cast<float>(left)};
  }
  finishStepTweens();
  co_await cf::Wait{0.1f};
  announce();
  if (playerRow) cf::scaleTo(playerRow->object(), 1.0f, 0.4f).setEase(cf::Ease::OutElastic);
}

// Every row slides down one place; a row that left at the bottom re-enters at the top with
// the next better rank.
void RankingBoard::scrollStep(float seconds) {
  finishStepTweens();
  for (int j = 0; j < static_cast<int>(rows.size()); ++j) {
    RankingRow* row = rows[static_cast<std::size_t>(j)];
    auto* rect = row ? row->object().getComponent<cf::UiRect>() : nullptr;
    if (!rect) continue;
    cf::Vec2 at = rect->anchoredPosition();
    if (at.y <= kWrapBelow) {
      fillRow(j, true);
      at.y += kWrapDistance;
      rect->setAnchoredPosition(at);
    }
    stepTweens_.push_back(
        cf::moveAnchoredYTo(*rect, at.y - kRowSpacing, seconds).setEase(cf::Ease::Linear));
  }
}

// A step's slide ends exactly one place down before the next step reads the rows.
void RankingBoard::finishStepTweens() {
  for (cf::Tween& t : stepTweens_)
    t.kill(true);
  stepTweens_.clear();
}

void RankingBoard::announce() {
  setText(playerRankText, rankLabel(rank_));
  if (!atTop_ && gainText) {
    cf::UiText* label = gainText;
    auto* rect = label->object().getComponent<cf::UiRect>();
    label->text = "+" + std::to_string(announcedGain_);
    label->object().setActive(true);
    if (rect) {
      cf::Vec2 rest = rect->anchoredPosition();
      cf::colorTo(*label, cf::Color::rgba8(255, 255, 255, 0), 1.6f).setEase(cf::Ease::Linear);
      cf::moveAnchoredYTo(*rect, rest.y + gainRise, 2.0f)
          .setEase(cf::Ease::Linear)
          .onComplete([label, rect, rest] {
            label->color = cf::Color::white();
            rect->setAnchoredPosition(rest);
            label->object().setActive(false);
          });
    }
  }
  for (cf::SceneObject* burst : bursts) {
    if (burst) burst->setActive(true);
  }
  announced.raise(atTop_ ? 0 : announcedGain_);
}

void RankingBoard::reset() {
  stopRoutine("rankUp");
  finishStepTweens();
  gain_ = 3;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    RankingRow* row = rows[static_cast<std::size_t>(i)];
    if (auto* rect = row ? row->object().getComponent<cf::UiRect>() : nullptr) {
      rect->setAnchoredPosition({0, kRestBottom + kRowSpacing * static_cast<float>(i)});
    }
  }
  for (cf::SceneObject* burst : bursts) {
    if (burst) burst->setActive(false);
  }
  if (playerRow) {
    world().tweens().killTarget(playerRow->object());
    playerRow->object().setLocalScale({1, 1, 1});
  }
}

}  // namespace cupfall
