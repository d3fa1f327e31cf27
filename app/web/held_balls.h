#pragma once
// A measuring aid of the page (?hold=N): once the cup has poured, balls from the pool keep
// raining onto the first section so that N balls stay in play, and each ball that reaches the
// goal cup goes back to the pool; the stage never ends for want of balls. What the page then
// costs a frame is the cost of N balls in play.

#include "app/game/game_session.h"

namespace cupfall {

class HeldBalls {
 public:
  HeldBalls(GameSession& session, int count) : session_(session), count_(count) {}
  /// Runs between frames.
  void betweenFrames();
  /// Balls in play after the last top-up.
  int active() const { return active_; }

 private:
  GameSession& session_;
  int count_;
  bool started_ = false;
  unsigned spawned_ = 0;
  int active_ = 0;
};

}  // namespace cupfall
