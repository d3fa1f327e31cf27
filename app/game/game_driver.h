#pragma once
// Drives one game session the way a player does, for tests, benchmarks and tools: the pointer
// tips the launch cup at an x, taps, presses buttons where they show; the frames run until an
// event of the trace or a phase of the stage model. What it reads is the model and the trace.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/game_session.h"
#include "model/stage_run.h"

namespace cupfall {

class BallState;
class GameParts;

class GameDriver {
 public:
  /// Seconds of one frame.
  static constexpr float kFrame = 1.0f / 60.0f;
  /// A screen point away from every button.
  static constexpr cf::Vec2 kPlayPoint{270, 430};
  /// A world point beside the course, away from every trigger, where balls are held still.
  static constexpr cf::Vec3 kAside{30, -30, -1.5f};

  /// A session on `options`, with a scripted pointer and the trace kept in memory. A script
  /// timed in real seconds (`Clock::RealTime`) goes on while the colour lesson stands the game
  /// still.
  explicit GameDriver(SessionOptions options,
                      cf::ScriptedInput::Clock clock = cf::ScriptedInput::Clock::GameTime);

  GameSession& session() { return *session_; }
  cf::World& world() { return session_->world(); }
  /// The stage model.
  const StageRun& stage() const { return session_->stage(); }
  /// The game's parts in the loaded scene.
  GameParts& parts() const;
  cf::ScriptedInput& pointer() { return *input_; }

  void frames(int n);
  void seconds(double s);
  /// Steps until `done` holds, at most `maxSeconds` of game time; true when it held.
  bool runUntil(const std::function<bool()>& done, double maxSeconds);
  /// Steps until the stage model enters `phase`.
  bool runUntilPhase(StagePhase phase, double maxSeconds);

  /// Waits for the launch cup to be ready, takes hold of it, drags it to world x `x` and lets
  /// go; false when the cup never became ready or never reached `x`.
  bool tipCupAt(float x, double maxSeconds = 5);
  /// Down and up away from every button, then a frame.
  void tap();
  /// Down and up at the middle of a widget's screen rectangle, then two frames.
  void press(const cf::SceneObject& widget);
  /// Waits until the widget shows (active, full size), then presses it; false if it never did.
  bool pressWhenShown(const cf::SceneObject& widget, double maxSeconds = 5);

  /// A ball from the pool dropped into the goal cup's counting volume; the physics step that
  /// follows counts it. Returns the ball.
  BallState* dropIntoGoal();
  /// A ball held still in the box above the goal cup, where the cup's check looks for balls
  /// still falling: the stage does not end by the check while it stays. Returns the ball.
  BallState* holdBallAboveGoal();
  /// A ball of level `level` from the pool, set going at `at` with `velocity`; the
  /// physics steps move it from there, through the triggers it meets. Null when the pool is
  /// empty.
  BallState* launchBall(cf::Vec3 at, int level = 0, cf::Vec3 velocity = {0, -6, 0});
  /// Puts `ball` just above the trigger volume of `brick`, falling, and steps until the ball
  /// left the volume below or went out of play; false when it did neither.
  bool dropThrough(BallState& ball, const cf::SceneObject& brick, double maxSeconds = 1);
  /// The balls on the course or in the launch cup that have not arrived, in the cup's order.
  std::vector<BallState*> ballsOnCourse() const;
  /// The first `n` balls on the course or in the cup are let go inside a brick of the other
  /// colour, which destroys them in the next physics step; false when there is no such brick or
  /// not all of them went.
  bool destroyBalls(int n);
  /// A ball in play (from the launch cup first) through a brick of its colour in the top row:
  /// it leaves multiplied and the brick reports the balls it spawned. The balls that left the
  /// row are then held still beside the course, where no later brick meets them. Returns the
  /// brick's multiplier, 0 when there was no ball or no such brick.
  int multiplyOne();
  /// Every ball that left the top row held still beside the course.
  void holdAsideBallsBelowTheTopRow();
  /// The balls still in play are let go inside a brick of the other colour, which destroys them
  /// in the next physics step; the attempt fails.
  void destroyBallsInPlay();
  /// Fails the attempt (when it has not ended) and presses RETRY once it shows.
  bool retry();

  /// The trace lines of one kind, in order.
  std::vector<std::string> events(const std::string& kind) const;
  int count(const std::string& kind) const { return static_cast<int>(events(kind).size()); }

 private:
  std::unique_ptr<GameSession> session_;
  cf::ScriptedInput* input_ = nullptr;
  cf::Vec2 screen_;
  int drops_ = 0;  // balls dropped into the goal cup so far
};

/// True while `widget` is on screen at its full size.
bool shown(const cf::SceneObject& widget);

}  // namespace cupfall
