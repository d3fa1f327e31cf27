#include "app/game/game_driver.h"

#include <algorithm>
#include <cmath>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "course/brick.h"
#include "course/course_section.h"
#include "course/goal_cup.h"
#include "model/stage_facts.h"
#include "platform/core/scene_object.h"
#include "platform/input/touch_drag.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/rect.h"
#include "registry/game_parts.h"
#include "stage/stage_layout.h"
#include "ui/hud.h"

namespace cupfall {

bool shown(const cf::SceneObject& widget) {
  return widget.activeInHierarchy() && widget.localScale().x > 0.99f;
}

GameDriver::GameDriver(SessionOptions options, cf::ScriptedInput::Clock clock)
    : screen_(options.screen) {
  options.keepTrace = true;
  auto input = std::make_unique<cf::ScriptedInput>(options.screen, clock);
  input_ = input.get();
  session_ = std::make_unique<GameSession>(std::move(options), std::move(input));
}

GameParts& GameDriver::parts() const {
  return *GameParts::of(session_->world());
}

void GameDriver::frames(int n) {
  for (int i = 0; i < n; ++i)
    session_->step(kFrame);
}

void GameDriver::seconds(double s) {
  frames(static_cast<int>(s * 60 + 0.5));
}

bool GameDriver::runUntil(const std::function<bool()>& done, double maxSeconds) {
  for (int i = 0; i < static_cast<int>(maxSeconds * 60 + 0.5); ++i) {
    if (done()) return true;
    frames(1);
  }
  return done();
}

bool GameDriver::runUntilPhase(StagePhase phase, double maxSeconds) {
  return runUntil([&] { return stage().phase() == phase; }, maxSeconds);
}

bool GameDriver::tipCupAt(float x, double maxSeconds) {
  LaunchCup& cup = *parts().cup;
  if (!runUntil([&] { return cup.isFirstTouch; }, maxSeconds)) return false;
  cf::Vec2 at = kPlayPoint;
  input_->push({cf::PointerEvent::Kind::Down, at});
  frames(1);
  // Slide sideways until the cup stands over x, as a finger would.
  float unitsPerPixel = cup.multiSet ? cup.multiSet->worldUnitsPerPixel(screen_.y) : 0.05f;
  bool there = runUntil(
      [&] {
        float gap = x - cup.object().position().x;
        if (std::fabs(gap) < 0.05f) return true;
        at.x += std::fmax(std::fmin(gap / std::fmax(unitsPerPixel, 1e-4f), 12.0f), -12.0f);
        input_->push({cf::PointerEvent::Kind::Move, at});
        return false;
      },
      maxSeconds);
  input_->push({cf::PointerEvent::Kind::Up, at});
  frames(1);
  return there;
}

void GameDriver::tap() {
  input_->push({cf::PointerEvent::Kind::Down, kPlayPoint});
  input_->push({cf::PointerEvent::Kind::Up, kPlayPoint});
  frames(1);
}

void GameDriver::press(const cf::SceneObject& widget) {
  cf::Vec2 at = widget.getComponent<cf::UiRect>()->screenRect().center();
  input_->push({cf::PointerEvent::Kind::Down, at});
  input_->push({cf::PointerEvent::Kind::Up, at});
  frames(2);
}

bool GameDriver::pressWhenShown(const cf::SceneObject& widget, double maxSeconds) {
  if (!runUntil([&] { return shown(widget); }, maxSeconds)) return false;
  press(widget);
  return true;
}

BallState* GameDriver::dropIntoGoal() {
  BallState* ball = parts().pool->takeBall();
  if (!ball) return nullptr;
  GoalCup& goal = *parts().goal;
  auto* volume = goal.object().getComponent<cf::BoxCollider>();
  cf::Vec3 centre = goal.object().position() + (volume ? volume->center() : cf::Vec3{});
  // Across the volume, so that a ball never lands inside the last one.
  float halfWidth = volume ? volume->size().x * 0.5f - 1 : 0;
  float across = static_cast<float>(drops_++ % 7) / 3.0f - 1;
  ball->object().setPosition(centre + cf::Vec3{across * halfWidth, 0, 0});
  ball->object().setActive(true);
  frames(1);
  return ball;
}

BallState* GameDriver::holdBallAboveGoal() {
  BallState* ball = parts().pool->takeBall();
  if (!ball) return nullptr;
  ball->object().setPosition(parts().goal->object().position() + cf::Vec3{0, 20, 0});
  ball->object().setActive(true);
  if (auto* body = ball->object().getComponent<cf::RigidBody>()) body->setKinematic(true);
  return ball;
}

BallState* GameDriver::launchBall(cf::Vec3 at, int level, cf::Vec3 velocity) {
  BallState* ball = parts().pool->takeBall();
  if (!ball) return nullptr;
  ball->object().setPosition(at);
  ball->object().setActive(true);
  ball->setLevel(level);
  if (auto* body = ball->object().getComponent<cf::RigidBody>()) body->setVelocity(velocity);
  return ball;
}

bool GameDriver::dropThrough(BallState& ball, const cf::SceneObject& brick, double maxSeconds) {
  auto* volume = brick.getComponent<cf::BoxCollider>();
  float half = volume ? volume->size().y * 0.5f : 0.5f;
  cf::Vec3 centre = brick.position() + (volume ? volume->center() : cf::Vec3{});
  // A ball radius and a little more above the volume, so that the next step enters it.
  ball.object().setPosition(centre + cf::Vec3{0, half + 0.15f, 0});
  if (auto* body = ball.object().getComponent<cf::RigidBody>()) body->setVelocity({0, -6, 0});
  // The step reports the exit a little after the ball cleared the volume.
  float below = centre.y - half - 1.0f;
  return runUntil([&] { return !ball.object().activeSelf() || ball.object().position().y < below; },
                  maxSeconds);
}

namespace {

// A brick of a shown row that destroys the balls now: one of the other colour.
Brick* brickOfTheOtherColour(const GameParts& parts) {
  bool firstColour = parts.colours ? parts.colours->showsFirstColour() : true;
  if (!parts.layout) return nullptr;
  for (CourseSection* section : parts.layout->sections) {
    cf::SceneObject* row = section ? section->brickRow() : nullptr;
    if (!row || !row->activeInHierarchy()) continue;
    for (int i = 0; i < row->childCount(); ++i) {
      auto* brick = row->child(i)->getComponent<Brick>();
      if (brick && brick->object().activeInHierarchy() && brick->isDefault != firstColour)
        return brick;
    }
  }
  return nullptr;
}

// A brick of the top row that lets the balls' colour through.
Brick* topRowBrickOfTheBallsColour(const GameParts& parts) {
  bool firstColour = parts.colours ? parts.colours->showsFirstColour() : true;
  CourseSection* top =
      parts.layout && !parts.layout->sections.empty() ? parts.layout->sections.front() : nullptr;
  cf::SceneObject* row = top ? top->brickRow() : nullptr;
  for (int i = 0; row && row->activeInHierarchy() && i < row->childCount(); ++i) {
    auto* brick = row->child(i)->getComponent<Brick>();
    if (brick && brick->object().activeInHierarchy() && brick->isDefault == firstColour)
      return brick;
  }
  return nullptr;
}

}  // namespace

std::vector<BallState*> GameDriver::ballsOnCourse() const {
  std::vector<BallState*> out;
  cf::SceneObject* parent = parts().pool->ballParent;
  for (int i = 0; parent && i < parent->childCount(); ++i) {
    cf::SceneObject& o = *parent->child(i);
    auto* ball = o.getComponent<BallState>();
    if (ball && o.activeSelf() && !ball->inGoal()) out.push_back(ball);
  }
  return out;
}

bool GameDriver::destroyBalls(int n) {
  Brick* brick = brickOfTheOtherColour(parts());
  if (!brick) return false;
  std::vector<BallState*> balls = ballsOnCourse();
  if (static_cast<int>(balls.size()) < n) return false;
  balls.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (BallState* ball : balls) {
    ball->setLevel(brick->sectionIndex);
    ball->object().setPosition(brick->object().position());
    if (auto* body = ball->object().getComponent<cf::RigidBody>()) {
      body->setKinematic(false);
      body->setVelocity({});
    }
  }
  // The step after the frame's first destroys them; a frame without a step waits for it.
  return runUntil(
      [&] {
        return std::none_of(balls.begin(), balls.end(),
                            [](BallState* b) { return b->object().activeSelf(); });
      },
      0.2);
}

int GameDriver::multiplyOne() {
  Brick* passing = topRowBrickOfTheBallsColour(parts());
  std::vector<BallState*> balls = ballsOnCourse();
  if (!passing || balls.empty()) return 0;
  BallState& ball = *balls.front();
  ball.setLevel(passing->sectionIndex);
  if (auto* body = ball.object().getComponent<cf::RigidBody>()) body->setKinematic(false);
  if (!dropThrough(ball, passing->object())) return 0;
  holdAsideBallsBelowTheTopRow();
  return passing->multiplier;
}

void GameDriver::holdAsideBallsBelowTheTopRow() {
  for (BallState* ball : ballsOnCourse()) {
    if (ball->level() < 1) continue;
    ball->object().setPosition(kAside);
    if (auto* body = ball->object().getComponent<cf::RigidBody>()) body->setKinematic(true);
  }
}

void GameDriver::destroyBallsInPlay() {
  // Every ball in play is let go inside a brick of the other colour, which destroys it in the
  // next physics step as it would in the course: back to the pool, reported to the stage.
  destroyBalls(static_cast<int>(ballsOnCourse().size()));
  // What is left is in play only as a count (balls a brick tallied for a later release, or a
  // count a test set): there is no ball to destroy, so its end is reported as a brick would.
  StageFacts* facts = stageFactsOf(world());
  while (facts && stage().ballsInPlay() > 0 && !stage().over())
    facts->ballDestroyed();
}

bool GameDriver::retry() {
  // A session not yet stepped has no balls in play: the cup fills itself when it starts.
  runUntil([&] { return stage().ballsInPlay() > 0 || stage().over(); }, 1);
  if (!stage().over()) destroyBallsInPlay();
  return pressWhenShown(parts().hud->retryBtn->object(), 3);
}

std::vector<std::string> GameDriver::events(const std::string& kind) const {
  std::vector<std::string> out;
  std::string tag = "\"event\":\"" + kind + "\"";
  for (const auto& line : session_->trace()->lines()) {
    if (line.find(tag) != std::string::npos) out.push_back(line);
  }
  return out;
}

}  // namespace cupfall
