// Frame cost (physics and game logic) of the game's real scene, headless.
//
// BM_HeldBalls: a stage kept at N balls in play on each solver, side by side (HeldScene below:
// six sections, the pour at the top, the goal cup holding hundreds, the rest in the course;
// at 2000 balls and more the course backs up above the fifth section's funnel, as a stage
// whose bricks multiply faster than its funnels pass). The bench fails a scene whose balls do
// not stay in the course and the cup. Median and 95th percentile of the frame, and where the
// balls were.
//
// BM_OverCountStage: a headless stage in the over-count mode: 400 balls
// poured into the last section's brick at a count of 400 start the tally, which the brick
// releases in batches, and several hundred balls pile up in the goal cup until it clears.
//
// One iteration is one 1/60 s frame. The pour happens before the timing starts; the timed
// frames cover the passage through the brick, the release and the pile in the goal cup.
//
// BM_RelayPour: the real course's relay cup catching 500 balls and pouring them, on each
// solver side by side (RelayPour below); one iteration is the whole pour.
//
// BM_GoalCupRest: the real goal cup filled with 500 balls, on both solvers interleaved, and how
// still the pile is 5 s later (GoalPour below).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/game/game_session.h"
#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "course/brick.h"
#include "course/course_section.h"
#include "course/goal_cup.h"
#include "course/relay_cup.h"
#include "model/stage_facts.h"
#include "model/tuning.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "registry/game_parts.h"
#include "stage/stage_layout.h"
#include "ui/hud.h"

namespace cupfall {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPoured = 400;
constexpr int kPerFrame = 6;

GameParts& parts(GameSession& session) {
  return *GameParts::of(session.world());
}

int activeBalls(GameSession& session) {
  cf::SceneObject& cup = parts(session).cup->object();
  int n = 0;
  for (int i = 0; i < cup.childCount(); ++i)
    n += cup.child(i)->activeSelf() && cup.child(i)->getComponent<BallState>() ? 1 : 0;
  return n;
}

/// Brings the balls in play to `count`, as poured balls are: none of them is destroyed enough to
/// end the attempt.
void pourIntoPlay(GameSession& session, int count) {
  int delta = count - session.stage().ballsInPlay();
  if (delta != 0) stageFactsOf(session.world())->ballsSpawned(delta);
}

/// The game scene at stage number `stage`, run until its layout has marked the last section;
/// `pointer`, when given, is the session's scripted pointer.
std::unique_ptr<GameSession> sessionAtStage(cf::SolverKind solver, int stage,
                                            cf::ScriptedInput** pointer = nullptr) {
  SessionOptions o;
  o.physics = solver;
  o.persistent = false;
  o.seed = 5;
  o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  o.beforeLoad = [stage](cf::KeyValueStore& s) {
    s.setInt("BallStageLevel", stage);
    s.setInt("ClearZero", 111);
  };
  auto input = std::make_unique<cf::ScriptedInput>(o.screen);
  if (pointer) *pointer = input.get();
  auto session = std::make_unique<GameSession>(o, std::move(input));
  for (int f = 0; f < 75; ++f)
    session->step(kFrame);  // the layout marks the last section after 1 s
  return session;
}

std::unique_ptr<GameSession> pouredStage(cf::SolverKind solver = cf::SolverKind::Ball) {
  auto session = sessionAtStage(solver, 1);  // three sections

  // Pour just above the last section's first brick, in its colour.
  int last = 2;
  cf::SceneObject* row = parts(*session).layout->sections[last]->brickRow();
  Brick* brick = row->child(0)->getComponent<Brick>();
  if (brick->isDefault != parts(*session).colours->showsFirstColour())
    parts(*session).colours->switchColour();
  float x = brick->object().position().x;
  float half = brick->object().getComponent<cf::BoxCollider>()->size().x * 0.5f - 0.6f;
  float y = brick->object().position().y + 3.5f;  // below any deflector
  pourIntoPlay(*session, kPoured);
  for (int poured = 0; poured < kPoured;) {
    for (int k = 0; k < kPerFrame && poured < kPoured; ++k, ++poured) {
      BallState* ball = parts(*session).pool->takeBall();
      float t = static_cast<float>(k) / (kPerFrame - 1);
      ball->object().setPosition({x - half + 2 * half * t, y, -1.5f});
      ball->object().setActive(true);
      ball->setLevel(last);
      ball->body->setVelocity({0, -6, 0});
    }
    session->step(kFrame);
  }
  return session;
}

void BM_OverCountStage(benchmark::State& state) {
  auto session = pouredStage();
  Brick* brick = parts(*session).layout->sections[2]->brickRow()->child(0)->getComponent<Brick>();
  double worst = 0;
  int peak = 0;
  int peakAtStart = activeBalls(*session);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    session->step(kFrame);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, ms);
    state.PauseTiming();
    peak = std::max(peak, activeBalls(*session));
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
  state.counters["balls_at_start"] = peakAtStart;
  state.counters["peak_balls"] = peak;
  state.counters["over_count"] = brick->isOverCnt ? 1 : 0;
  state.counters["goal_balls"] = session->stage().arrivals();
  state.counters["ball_count"] = session->stage().ballsInPlay();
}
// 20 s of play at 60 frames a second.
BENCHMARK(BM_OverCountStage)->Iterations(1200)->Unit(benchmark::kMillisecond);

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double percentile95(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * ms.size())) - 1)];
}

struct HeldResult {
  double median = 0, p95 = 0;
  double restMedian = 0, restP95 = 0;  // the frame without the solver's own steps
  int balls = 0, goal = 0;
  int inCourse = 0, inGoal = 0, fallen = 0;  // where the balls were, on average
};
std::map<std::pair<int, int>, HeldResult>& heldResults() {
  static std::map<std::pair<int, int>, HeldResult> r;
  return r;
}

// The held scene: six sections; balls pour above the first section's first brick, in its
// colour and level, from eight spouts across it, so that each pours where the last balls still
// are, as a brick's own spawns do. The course's bricks multiply and destroy them on the way
// down and the pour tops the balls in play up to N. The goal cup keeps the first hundreds to
// arrive (it holds about 900 before it spills); once it holds its share, later arrivals go back
// to the pool as they enter, as if a full cup handed them on, so the rest stay in the course.
constexpr int kHeldStage = 4;  // six sections
constexpr int kSpouts = 8;

/// Where the balls in play are: in the course above the goal cup, in the cup, or fallen past
/// it (towards the catcher far below). A held scene keeps nearly all in the first two.
struct Census {
  int course = 0, goal = 0, fallen = 0;
};
Census census(GameSession& session) {
  // The cup's inside, from its object: the floor's top 30 below, the shaft's top 21 above, the
  // walls 11.5 to either side.
  const cf::Vec3 g = parts(session).goal->object().position();
  cf::SceneObject& cup = parts(session).cup->object();
  Census c;
  for (int i = 0; i < cup.childCount(); ++i) {
    const cf::SceneObject& o = *cup.child(i);
    if (!o.activeSelf() || !o.getComponent<BallState>()) continue;
    const cf::Vec3 p = o.position();
    if (p.y > g.y + 21) {
      ++c.course;
    } else if (p.y > g.y - 31 && std::fabs(p.x - g.x) < 12) {
      ++c.goal;
    } else {
      ++c.fallen;
    }
  }
  return c;
}

class HeldScene {
 public:
  HeldScene(int target, cf::SolverKind solver)
      : target_(target),
        goalShare_(std::min(600, target / 2)),
        session_(sessionAtStage(solver, kHeldStage)) {
    CourseSection& first = *parts(*session_).layout->sections[0];
    brick_ = first.brickRow()->child(0)->getComponent<Brick>();
    parts(*session_).goal->targetCnt = Tuning::of(session_->world()).goalTarget;
    pourIntoPlay(*session_, 1 << 30);  // the stage never ends for want of balls
  }
  GameSession& session() { return *session_; }

  /// Runs until the balls in play are N and the goal cup holds its share.
  void fill() {
    for (int f = 0; f < 60 * 60 && (activeBalls(*session_) < target_ * 9 / 10 ||
                                    static_cast<int>(kept_.size()) < goalShare_);
         ++f)
      frame();
    for (int f = 0; f < 120; ++f)
      frame();
  }
  /// What the game does between frames: the pour, the full cup's hand-on, the normal step.
  void betweenFrames() {
    handOnFromGoal();
    topUp(60);
    // Past 700 balls the goal's drop switches to the 0.03 s step: the bench keeps 0.02 s, the
    // harder case, so that the figures stay comparable.
    session_->world().setFixedDeltaTime(Tuning::of(session_->world()).physicsStep);
  }
  void frame() {
    betweenFrames();
    session_->step(kFrame);
  }

 private:
  // Tops the balls in play up to N, at most `perFrame` a frame.
  void topUp(int perFrame) {
    GameParts& p = parts(*session_);
    if (brick_->isDefault != p.colours->showsFirstColour()) p.colours->switchColour();
    const cf::Vec3 at = brick_->object().position();
    const float half = brick_->object().getComponent<cf::BoxCollider>()->size().x * 0.5f - 0.6f;
    for (int k = 0, n = activeBalls(*session_); k < perFrame && n < target_; ++k, ++n) {
      BallState* ball = p.pool->takeBall();
      if (!ball) return;
      const float t = static_cast<float>(spawned_++ % kSpouts) / (kSpouts - 1);
      ball->object().setPosition({at.x - half + 2 * half * t, at.y + 3.5f, -1.5f});
      ball->object().setActive(true);
      ball->setLevel(brick_->sectionIndex);
      ball->body->setVelocity({0, -6, 0});
    }
  }

  void handOnFromGoal() {
    GameParts& p = parts(*session_);
    cf::SceneObject& cup = p.cup->object();
    handOn_.clear();
    for (int i = 0; i < cup.childCount(); ++i) {
      cf::SceneObject& o = *cup.child(i);
      BallState* ball = o.activeSelf() ? o.getComponent<BallState>() : nullptr;
      if (!ball || !ball->inGoal() || kept_.contains(ball)) continue;
      if (static_cast<int>(kept_.size()) < goalShare_) {
        kept_.insert(ball);
      } else {
        handOn_.push_back(ball);
      }
    }
    for (BallState* ball : handOn_) {
      p.pool->returnBall(ball);
      ball->object().setActive(false);
    }
    // A kept ball that the course took back (a catcher) makes room for the next.
    std::erase_if(kept_, [](BallState* b) { return !b->object().activeSelf(); });
  }

  int target_;
  int goalShare_;
  std::unique_ptr<GameSession> session_;
  Brick* brick_ = nullptr;
  std::uint32_t spawned_ = 0;
  std::set<BallState*> kept_;
  std::vector<BallState*> handOn_;
};

void BM_HeldBalls(benchmark::State& state) {
  const int target = static_cast<int>(state.range(0));
  const auto solver = state.range(1) ? cf::SolverKind::Ode : cf::SolverKind::Ball;
  HeldScene scene(target, solver);
  scene.fill();
  GameSession& session = scene.session();
  const cf::PhysicsWorld& physics = *session.world().system<cf::PhysicsWorld>();
  std::vector<double> ms, restMs;
  long long balls = 0;
  Census where;
  for (auto _ : state) {
    state.PauseTiming();
    scene.betweenFrames();
    state.ResumeTiming();
    const double solverBefore = physics.solverSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    session.step(kFrame);
    const double t =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ms.push_back(t);
    restMs.push_back(t - (physics.solverSeconds() - solverBefore) * 1000);
    state.SetIterationTime(t / 1000);
    state.PauseTiming();
    balls += activeBalls(session);
    const Census c = census(session);
    where.course += c.course;
    where.goal += c.goal;
    where.fallen += c.fallen;
    state.ResumeTiming();
  }
  const int frames = static_cast<int>(ms.size());
  HeldResult& r = heldResults()[{target, static_cast<int>(state.range(1))}];
  r.median = median(ms);
  r.p95 = percentile95(ms);
  r.restMedian = median(restMs);
  r.restP95 = percentile95(restMs);
  r.balls = static_cast<int>(balls / frames);
  r.goal = session.stage().arrivals();
  r.inCourse = where.course / frames;
  r.inGoal = where.goal / frames;
  r.fallen = where.fallen / frames;
  state.counters["median_ms"] = r.median;
  state.counters["p95_ms"] = r.p95;
  state.counters["rest_median_ms"] = r.restMedian;
  state.counters["rest_p95_ms"] = r.restP95;
  state.counters["balls_in_play"] = r.balls;
  state.counters["in_course"] = r.inCourse;
  state.counters["in_goal_cup"] = r.inGoal;
  state.counters["fallen"] = r.fallen;
  // The scene measures balls in the course and the cup; balls streaming past the cup to the
  // catcher would measure something else.
  if (r.balls < target * 9 / 10 || r.fallen > target / 50) {
    state.SkipWithError("the balls did not stay in the course and the goal cup");
  }
}
// 10 s of play at 60 frames a second; solver 0: ball, 1: ODE.
BENCHMARK(BM_HeldBalls)
    ->ArgsProduct({{1000, 2000, 4000}, {0, 1}})
    ->ArgNames({"N", "ode"})
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// BM_RelayPour: the real course's relay cup (stage number 2, the second section) on each
// solver, side by side. The launch cup is tipped through the pointer into the relay cup, the
// balls in play are raised to 500 and balls from the pool drop into the cup, four a frame
// across its width, until it has caught 500; once full it is taken hold of and tipped through
// the pointer and sprays 500 fresh balls in bursts, which fall on down the course. Every frame
// from the first drop to 2 s after the spray is timed: median and 95th percentile.
constexpr int kRelayStage = 2;
constexpr int kRelayBalls = 500;
constexpr cf::Vec2 kPlayPoint{270, 430};  // the middle of the screen, away from every button

struct RelayResult {
  double median = 0, p95 = 0, worst = 0;
  int frames = 0, caught = 0, ballsInPlay = 0, ballsAtEnd = 0;
  bool poured = false;
};
std::map<int, RelayResult>& relayResults() {
  static std::map<int, RelayResult> r;
  return r;
}

RelayCup* shownRelayCup(GameSession& session) {
  std::vector<RelayCup*> cups;
  session.world().find("Course")->getComponentsInChildren<RelayCup>(cups);
  return cups.empty() ? nullptr : cups.front();
}

class RelayPour {
 public:
  explicit RelayPour(cf::SolverKind solver)
      : session_(sessionAtStage(solver, kRelayStage, &pointer_)), cup_(shownRelayCup(*session_)) {}
  RelayCup* cup() { return cup_; }

  /// The launch cup tipped through the pointer, and its balls taken back once they fall: the
  /// first section's bricks would multiply them into a count the pour cannot match.
  void tipLaunchCup() {
    pointer_->push({cf::PointerEvent::Kind::Down, kPlayPoint});
    untimed(1);
    pointer_->push({cf::PointerEvent::Kind::Up, kPlayPoint});
    untimed(60);
    GameParts& p = parts(*session_);
    for (cf::SceneObject* o : std::vector<cf::SceneObject*>(p.pool->ballParent->children())) {
      BallState* ball = o->activeSelf() ? o->getComponent<BallState>() : nullptr;
      if (!ball) continue;
      p.pool->returnBall(ball);
      o->setActive(false);
    }
  }
  /// The catch, the tip and the spray, each frame timed.
  void pour() {
    pourIntoPlay(*session_, kRelayBalls);
    for (int f = 0; f < 60 * 60 && cup_->currentCnt < kRelayBalls; ++f) {
      const int missing = kRelayBalls - cup_->currentCnt - ballsOnTheirWay();
      for (int i = 0; i < std::min(missing, 4); ++i)
        dropOne(i);
      timed(1);
    }
    for (int f = 0; f < 120 && !cup_->isFull; ++f)
      timed(1);
    caught_ = cup_->isFull ? cup_->currentCnt : 0;
    pointer_->push({cf::PointerEvent::Kind::Down, kPlayPoint});
    timed(2);
    pointer_->push({cf::PointerEvent::Kind::Up, kPlayPoint});
    // The spray: bursts of 11 every 0.1 s after the turn, then 2 s of the balls falling.
    timed(30);
    poured_ = cup_->isPoured;
    timed(static_cast<int>((kRelayBalls / 11 * 0.1 + 2) * 60));
  }
  /// Whether the cup tipped once taken hold of.
  bool poured() const { return poured_; }
  /// Balls the cup had caught when it became full (0: it never did).
  int caught() const { return caught_; }
  const std::vector<double>& frameMs() const { return ms_; }
  GameSession& session() { return *session_; }

 private:
  void untimed(int frames) {
    for (int f = 0; f < frames; ++f)
      session_->step(kFrame);
  }
  void timed(int frames) {
    for (int f = 0; f < frames; ++f) {
      const auto t0 = std::chrono::steady_clock::now();
      session_->step(kFrame);
      ms_.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  // Balls in play above the cup's floor and beside it, not yet caught.
  int ballsOnTheirWay() {
    const cf::Vec3 at = cup_->object().position();
    int n = 0;
    for (cf::SceneObject* o : parts(*session_).pool->ballParent->children()) {
      if (!o->activeSelf() || !o->getComponent<BallState>()) continue;
      const cf::Vec3 p = o->position();
      n += p.y > at.y - 2 && std::fabs(p.x - at.x) < 4;
    }
    return n;
  }
  // At 2.5 above the cup a ball is in the catch volume at once.
  void dropOne(int slot) {
    BallState* ball = parts(*session_).pool->takeBall();
    if (!ball) return;
    const cf::Vec3 at =
        cup_->object().position() + cf::Vec3{-2.0f + 1.3f * static_cast<float>(slot), 2.5f, 0};
    ball->object().setPosition(at);
    ball->object().setActive(true);
  }

  cf::ScriptedInput* pointer_ = nullptr;
  std::unique_ptr<GameSession> session_;
  RelayCup* cup_;
  int caught_ = 0;
  bool poured_ = false;
  std::vector<double> ms_;
};

void BM_RelayPour(benchmark::State& state) {
  const auto solver = state.range(0) ? cf::SolverKind::Ode : cf::SolverKind::Ball;
  RelayResult& r = relayResults()[static_cast<int>(state.range(0))];
  for (auto _ : state) {
    RelayPour scene(solver);
    if (!scene.cup()) {
      state.SkipWithError("no relay cup shown at the bench's stage");
      return;
    }
    scene.tipLaunchCup();
    scene.pour();
    const std::vector<double>& ms = scene.frameMs();
    double total = 0;
    for (double t : ms)
      total += t;
    state.SetIterationTime(total / 1000);
    r.median = median(ms);
    r.p95 = percentile95(ms);
    r.worst = *std::max_element(ms.begin(), ms.end());
    r.frames = static_cast<int>(ms.size());
    r.caught = scene.caught();
    r.poured = scene.poured();
    r.ballsInPlay = scene.session().stage().ballsInPlay();
    r.ballsAtEnd = activeBalls(scene.session());
  }
  state.counters["median_ms"] = r.median;
  state.counters["p95_ms"] = r.p95;
  state.counters["worst_ms"] = r.worst;
  state.counters["frames"] = r.frames;
  state.counters["caught"] = r.caught;
  state.counters["balls_in_play_after"] = r.ballsInPlay;
  state.counters["active_balls_after"] = r.ballsAtEnd;
  if (r.caught < kRelayBalls || !r.poured) {
    state.SkipWithError("the relay cup did not catch 500 balls and pour them");
  }
}
// One whole pour per iteration; solver 0: ball, 1: ODE.
BENCHMARK(BM_RelayPour)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("ode")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// BM_GoalCupRest: the real goal cup filled with 500 balls poured from the last chute's exit, as
// the game's course ends pour, on both solvers side by side, their frames interleaved. A
// kinematic ball held in the cup's check volume keeps the stage from clearing, so that the pile
// stays; 5 s after the last ball is let go the rest check is taken over the last second: the
// rms speed of the balls in the cup, the share asleep, the balls that did not arrive, and the
// frame's time.
constexpr int kGoalBalls = 500;

struct GoalRest {
  double rms = 0, asleep = 0, frameMedian = 0;
  int arrived = 0, inCup = 0;
};
std::map<int, GoalRest>& goalResults() {
  static std::map<int, GoalRest> r;
  return r;
}

class GoalPour {
 public:
  explicit GoalPour(cf::SolverKind solver) : session_(sessionAtStage(solver, 1)) {
    GameParts& p = parts(*session_);
    pourIntoPlay(*session_, 2 * kGoalBalls);  // more than arrive: only the check could clear
    BallState* holder = p.pool->takeBall();
    holder->object().setPosition(p.goal->object().position() +
                                 cf::Vec3{0, GoalCup::kCheckHeight + 10, 0});
    holder->object().setActive(true);
    holder->body->setKinematic(true);
    holder_ = holder;
  }
  /// One frame: every fourth, five balls from the chute's exit until all are poured.
  void frame(int f) {
    GameParts& p = parts(*session_);
    if (f % 4 == 0 && poured_ < kGoalBalls) {
      const cf::Vec3 exit = p.goal->object().position() + cf::Vec3{0, 7.3f, 0};
      for (float x : {-1.6f, -0.8f, 0.0f, 0.8f, 1.6f}) {
        BallState* b = p.pool->takeBall();
        if (!b) break;
        b->object().setPosition(exit + cf::Vec3{x + 0.1f * static_cast<float>(f % 3), 0, 0});
        b->object().setActive(true);
        b->body->setVelocity({0, -8, 0});
        ++poured_;
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    session_->step(kFrame);
    lastMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  bool poured() const { return poured_ >= kGoalBalls; }
  double lastMs() const { return lastMs_; }
  /// Sums the squared speeds of the balls in the cup.
  void sample() {
    forCupBalls([&](BallState& b) {
      const cf::Vec3 v = b.body->velocity();
      sum_ += dot(v, v);
      ++samples_;
    });
  }
  GoalRest rest(const std::vector<double>& ms) {
    GoalRest r;
    r.rms = samples_ ? std::sqrt(sum_ / static_cast<double>(samples_)) : -1;
    int asleep = 0;
    forCupBalls([&](BallState& b) {
      ++r.inCup;
      asleep += b.body->isSleeping();
    });
    r.asleep = r.inCup ? static_cast<double>(asleep) / r.inCup : 0;
    r.arrived = session_->stage().arrivals();
    r.frameMedian = median(ms);
    return r;
  }

 private:
  template <class F>
  void forCupBalls(F&& f) {
    for (cf::SceneObject* o : parts(*session_).pool->ballParent->children()) {
      BallState* b = o->activeSelf() ? o->getComponent<BallState>() : nullptr;
      if (b && b != holder_ && b->inGoal()) f(*b);
    }
  }
  std::unique_ptr<GameSession> session_;
  BallState* holder_ = nullptr;
  int poured_ = 0;
  double lastMs_ = 0;
  double sum_ = 0;
  long long samples_ = 0;
};

void BM_GoalCupRest(benchmark::State& state) {
  for (auto _ : state) {
    GoalPour ball(cf::SolverKind::Ball), ode(cf::SolverKind::Ode);
    GoalPour* both[2] = {&ball, &ode};
    std::vector<double> ms[2];
    int f = 0;
    for (; !ball.poured() || !ode.poured(); ++f) {
      for (int k = 0; k < 2; ++k)
        both[(k + f) % 2]->frame(f);
    }
    constexpr int kAfter = 5 * 60;
    for (int i = 0; i < kAfter; ++i, ++f) {
      for (int k = 0; k < 2; ++k) {
        GoalPour& g = *both[(k + f) % 2];
        g.frame(f);
        if (i < kAfter - 60) continue;
        g.sample();
        ms[&g == &ball ? 0 : 1].push_back(g.lastMs());
      }
    }
    state.SetIterationTime(0.001);
    for (int k = 0; k < 2; ++k)
      goalResults()[k] = both[k]->rest(ms[k]);
  }
  state.counters["rms"] = goalResults()[0].rms;
  state.counters["ode_rms"] = goalResults()[1].rms;
}
// One whole pour and rest per iteration.
BENCHMARK(BM_GoalCupRest)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void printGoalTable() {
  if (goalResults().size() < 2) return;
  const GoalRest& x = goalResults()[0];
  const GoalRest& y = goalResults()[1];
  std::printf(
      "\nThe real goal cup after 500 balls poured from the last chute, 5 s after the last: rms "
      "speed of the balls in the cup over the last second (m/s), share asleep, balls arrived / in "
      "the cup, and the frame in that second (ms)\n\n"
      "| solver | rms speed | asleep | arrived / in cup | frame median |\n|---|---|---|---|---|\n"
      "| ball | %.4f | %.0f%% | %d / %d | %.2f |\n| ODE | %.4f | %.0f%% | %d / %d | %.2f |\n",
      x.rms, 100 * x.asleep, x.arrived, x.inCup, x.frameMedian, y.rms, 100 * y.asleep, y.arrived,
      y.inCup, y.frameMedian);
}

void printRelayTable() {
  auto b = relayResults().find(0);
  auto o = relayResults().find(1);
  if (b == relayResults().end() || o == relayResults().end()) return;
  const RelayResult& x = b->second;
  const RelayResult& y = o->second;
  std::printf(
      "\nThe relay cup of the real course catching and pouring 500 balls: physics and game logic "
      "per 1/60 s frame, ms, over the %d / %d frames from the first drop to 2 s after the "
      "spray (ball / ODE)\n\n"
      "| solver | median | p95 | worst | caught | balls in play after | active balls after |\n"
      "|---|---|---|---|---|---|---|\n"
      "| ball | %.2f | %.2f | %.2f | %d | %d | %d |\n"
      "| ODE | %.2f | %.2f | %.2f | %d | %d | %d |\n",
      x.frames, y.frames, x.median, x.p95, x.worst, x.caught, x.ballsInPlay, x.ballsAtEnd, y.median,
      y.p95, y.worst, y.caught, y.ballsInPlay, y.ballsAtEnd);
}

void printHeldTable() {
  if (heldResults().empty()) return;
  std::printf(
      "\nThe game scene held at N balls in play: physics and game logic per 1/60 s frame, ms; "
      "the frame without the solver's own steps (rest); where the balls were on average (in the "
      "course / in the goal cup / fallen past it)\n\n"
      "| N | ball median | ball p95 | ODE median | ODE p95 | rest median (ball / ODE) | "
      "rest p95 (ball / ODE) | balls in play (ball / ODE) | ball: course / cup / fallen | "
      "ODE: course / cup / fallen |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  for (int n : {1000, 2000, 4000}) {
    auto b = heldResults().find({n, 0});
    auto o = heldResults().find({n, 1});
    if (b == heldResults().end() || o == heldResults().end()) continue;
    const HeldResult& x = b->second;
    const HeldResult& y = o->second;
    std::printf(
        "| %d | %.2f | %.2f | %.2f | %.2f | %.2f / %.2f | %.2f / %.2f | %d / %d | %d / %d / %d | "
        "%d / %d / %d |\n",
        n, x.median, x.p95, y.median, y.p95, x.restMedian, y.restMedian, x.restP95, y.restP95,
        x.balls, y.balls, x.inCourse, x.inGoal, x.fallen, y.inCourse, y.inGoal, y.fallen);
  }
}

}  // namespace
}  // namespace cupfall

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cupfall::printHeldTable();
  cupfall::printRelayTable();
  cupfall::printGoalTable();
  return 0;
}
