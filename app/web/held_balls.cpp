/*
 * Keeps a chosen number of balls in play by returning those in the goal to the pool and dropping
 * replacements from a row of spouts below the cup.
 */
#include "app/web/held_balls.h"

#include <vector>

#include "balls/ball_pool.h"
#include "balls/launch_cup.h"
#include "model/stage_facts.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "registry/game_parts.h"

namespace cupfall {

namespace {
constexpr int kSpouts = 8;
constexpr int kPerFrame = 40;
constexpr float kSpread = 5.0f;  // spouts from -5 to 5 across the centre line
}  // namespace

void HeldBalls::betweenFrames() {
  GameParts* parts = GameParts::of(session_.world());
  if (!parts || session_.stage().phase() == StagePhase::Ready) return;
  if (!started_) {
    started_ = true;
    // Reported once, so the stage's spawn tally starts far above what play can use up.
    if (StageFacts* facts = stageFactsOf(session_.world())) facts->ballsSpawned(1 << 30);
  }
  cf::SceneObject& cup = parts->cup->object();
  // Collected first, because returning balls while walking the cup's children by index could
  // disturb the walk.
  std::vector<BallState*> arrived;
  int active = 0;
  for (int i = 0; i < cup.childCount(); ++i) {
    cf::SceneObject& o = *cup.child(i);
    BallState* ball = o.activeSelf() ? o.getComponent<BallState>() : nullptr;
    if (!ball) continue;
    ++active;
    if (ball->inGoal()) arrived.push_back(ball);
  }
  for (BallState* ball : arrived) {
    parts->pool->returnBall(ball);
    ball->object().setActive(false);
    --active;
  }
  const cf::Vec3 top = cup.position();
  // Refills at most 40 per call, so 300 missing balls take 8 frames; an empty pool ends the top-up
  // early.
  for (int k = 0; k < kPerFrame && active < count_; ++k, ++active) {
    BallState* ball = parts->pool->takeBall();
    if (!ball) break;
    // Cycles through t = 0 to 1 in sevenths, giving x from -5 to 5.
    const float t = static_cast<float>(spawned_++ % kSpouts) / (kSpouts - 1);
    ball->object().setPosition({-kSpread + 2 * kSpread * t, top.y - 4.0f, -1.5f});
    ball->object().setActive(true);
    ball->setLevel(0);
    ball->body->setVelocity({0, -6, 0});
  }
  active_ = active;
}

}  // namespace cupfall
