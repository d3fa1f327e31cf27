#pragma once
// The state of one stage attempt, at the bottom of the game: the phase, the balls in play, the
// arrivals, the score and the coins. The stage flow is its one writer; the HUD, sound,
// haptics, camera, tutorial and the session observe it through its signals. It is a service of
// the world, so it outlives a reloaded scene and a session may read it at any time.

#include <limits>

#include "platform/core/signal.h"

namespace cf {
class SceneObject;
class World;
}  // namespace cf

namespace cupfall {

class StageFlow;

/// Where an attempt stands.
enum class StagePhase {
  Ready,      ///< laid out, the launch cup filled, waiting for the player
  Pouring,    ///< the cup has let its balls go
  Settling,   ///< enough balls arrived: the goal cup's last balls settle before the clear
  Failed,     ///< too few balls arrived, or none is left in play
  Cleared,    ///< the clear screen is up
  PayingOut,  ///< the coins of the clear are being paid; the next stage follows
};

/// The phase's name, as the trace and messages write it.
const char* phaseName(StagePhase phase);

class StageRun {
 public:
  StagePhase phase() const { return phase_; }
  /// Zero-based, as saved; the player and the analytics see it plus one.
  int stageNumber() const { return stageNumber_; }
  /// The first stage number from which sections draw their patterns at random (the fewest
  /// patterns any section holds); bricks draw their values and the colour lesson stays away
  /// from it on. Without a course: never.
  int firstDrawnStage() const { return firstDrawnStage_; }
  /// Balls the course elements consider in play: the ball count.
  int ballsInPlay() const { return ballsInPlay_; }
  /// Balls counted into the goal cup this attempt.
  int arrivals() const { return arrivals_; }
  /// Balls in play that never arrived, dropped from the count when the goal cup settled.
  int lostBalls() const { return lostBalls_; }
  /// Balls a catcher took back out of play this attempt.
  int caughtBalls() const { return caughtBalls_; }
  /// The score of the last clear: the ball count when it cleared.
  int score() const { return score_; }
  /// Coins earned this attempt (at the tuning's coin arrivals).
  int coins() const { return coins_; }
  /// Coins paid for this clear from the payout's start: the coins earned, times the video's
  /// multiplier when a rewarded video paid; 0 before.
  int payout() const { return payout_; }
  /// The coin total saved by the last payout (the saved total at start-up).
  int coinTotal() const { return coinTotal_; }
  /// Relay cups holding balls that the player is still to pour: the stage waits for them.
  int relayCupsWaiting() const { return relayCupsWaiting_; }
  /// True from the attempt's end (a fail or a clear) until the next attempt starts.
  bool over() const { return over_; }

  /// An attempt starts again (a retry, or the next stage): raised after the counts are back at
  /// zero, before the layout; the first attempt is set up by the components' own start.
  cf::Signal<> restarted;
  /// The flow put the attempt in a phase; an attempt ends once, so Failed and Cleared come at
  /// most once each attempt.
  cf::Signal<StagePhase> entered;
  /// The launch cup holds a new set of balls; `lead` is the first of them (the camera's).
  cf::Signal<cf::SceneObject*> cupFilled;
  /// The player took hold of the launch cup.
  cf::Signal<> cupTaken;
  /// A ball left a brick multiplied, while the brick still sounds.
  cf::Signal<> multiplied;
  /// A count wall broke and let its balls go.
  cf::Signal<> wallBroke;
  /// A relay cup caught a ball.
  cf::Signal<> relayCaught;
  /// A relay cup is full and sinks: the view turns to the cup.
  cf::Signal<cf::SceneObject*> relayFilled;
  /// A full relay cup has sunk and waits for the player.
  cf::Signal<> relayReady;
  /// The player took hold of a full relay cup.
  cf::Signal<> relayTaken;
  /// A tipped relay cup starts to spray its balls.
  cf::Signal<> relaySpraying;
  /// A relay cup sprayed its last ball.
  cf::Signal<cf::SceneObject*> relaySprayed;
  /// A ball arrived in the goal cup; the new arrival count.
  cf::Signal<int> arrived;
  /// A coin was earned; the coins of this attempt.
  cf::Signal<int> coinEarned;
  /// The goal cup reached its target of arrivals.
  cf::Signal<> goalFilled;
  /// Once per attempt, after every observer of its end phase: true for a clear.
  cf::Signal<bool> ended;
  /// The score of a clear, given after its end: the ranking board takes it.
  cf::Signal<int> scored;

 private:
  friend class StageFlow;
  StagePhase phase_ = StagePhase::Ready;
  int stageNumber_ = 0;
  int firstDrawnStage_ = std::numeric_limits<int>::max();
  int ballsInPlay_ = 0;
  int arrivals_ = 0;
  int lostBalls_ = 0;
  int caughtBalls_ = 0;
  int score_ = 0;
  int coins_ = 0;
  int payout_ = 0;
  int coinTotal_ = 0;
  bool over_ = false;
  int relayCupsWaiting_ = 0;
};

/// The world's stage model, made on first use (a world without a session, a bare test).
StageRun& stageRunOf(cf::World& world);

}  // namespace cupfall
