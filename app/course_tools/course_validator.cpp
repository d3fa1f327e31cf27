#include "app/course_tools/course_validator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "app/game/game_session.h"
#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "course/brick.h"
#include "course/count_wall.h"
#include "course/goal_cup.h"
#include "course/relay_cup.h"
#include "model/stage_facts.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "stage/course_data.h"
#include "stage/stage_layout.h"
#include "ui/hud.h"
#include "ui/tutorial.h"

namespace cupfall {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Slower than this (world units a second) a ball stands still.
constexpr float kStillSpeed = 0.05f;
// Room between the balls of a poured block, so that none overlaps another at its full size.
constexpr float kBlockSpacing = 1.1f;
constexpr int kBlockColumns = 4;
// A larger pour is spread wider, so that it stays low, clear of the launch cup above the first
// section.
constexpr int kWideBlockAbove = 16;
constexpr int kWideBlockColumns = 10;
// Where a pour starts, above the section's origin: by its camera trigger, under the launch cup.
constexpr float kPourHeight = 8.5f;
// Reports keep the first few problems of a pattern.
constexpr std::size_t kProblemsKept = 4;
// So many balls in play that no brick's count change can end the stage, and fewer than the
// count at which bricks of a last section start holding balls back.
constexpr int kCountHeadroom = 100000;
// A relay cup's bucket reaches this far above its origin.
constexpr float kRelayCupTop = 4.0f;
// A pour starts this far above the highest element it could land on at once.
constexpr float kPourClearance = 0.8f;
// A wall's break pour brings a few balls more than the wall needs: one or two may bounce off.
constexpr int kWallPourExtra = 4;
// A relay cup sits under the funnel of the section above, which brings every ball into its
// mouth: a pour over a pattern with a cup lands this close to the cup's centre line, so that
// the whole block falls inside its walls.
constexpr float kOverCup = 0.8f;
// Where the validator presses to take hold of a full relay cup: away from every button.
constexpr cf::Vec2 kPressPoint{270, 430};

/// The goal cup's volume in world space, where a ball counts as arrived.
struct GoalBox {
  bool placed = false;
  cf::Vec3 low{}, high{};
  bool holds(cf::Vec3 p) const {
    return placed && p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
  }
};

struct Tracked {
  /// InCup: caught by a relay cup; Relayed: given back by the cup, which poured fresh balls.
  enum class State { Falling, Through, Destroyed, AtRest, InCup, Relayed };
  State state = State::Falling;
  float stillFor = 0;
};

/// A relay cup of the shown pattern during one pour.
struct CupWatch {
  RelayCup* cup = nullptr;
  bool tipped = false;     // the validator let go of it
  bool countBack = false;  // the count of balls in play has its headroom again
  int pressFrames = 0;     // frames the validator has held it
};

class Validator {
 public:
  explicit Validator(const ValidationOptions& options) : options_(options) {
    SessionOptions s;
    s.persistent = false;
    s.seed = options.seed;
    s.scenePath = GameSession::findScene(options.scenePath);
    s.coursePath = options.coursePath;
    // The names of sections and patterns, for the report.
    std::filesystem::path stages = options.coursePath;
    if (stages.empty()) stages = courseNamedBy(cf::loadDataFile(s.scenePath.string()), s.scenePath);
    course_ = loadCourse(stages);
    s.beforeLoad = [](cf::KeyValueStore& store) { store.setInt("ClearZero", 111); };
    auto input = std::make_unique<cf::ScriptedInput>(s.screen);
    input_ = input.get();
    session_ = std::make_unique<GameSession>(s, std::move(input));
    launchCup_ = &inScene<LaunchCup>();
    goalCheck_ = &inScene<GoalCup>();
    stage_ = &inScene<StageLayout>();
    pool_ = &inScene<BallPool>();
    colours_ = &inScene<ColourSwitch>();
    hud_ = &inScene<Hud>();
    // The layout marks its last section after a second: let it, then undo it below.
    for (int i = 0; i < 70; ++i)
      session_->step(kFrame);
    launchCup_->stopRoutine("armAfter");
    goalCheck_->setEnabled(false);
    clearBalls();
  }

  std::vector<PatternResult> run(
      const std::function<void(int, int, const std::string&)>& progress) {
    StageLayout& stage = *stage_;
    int total = 0;
    for (CourseSection* s : stage.sections)
      total += s->patternCount();
    std::vector<PatternResult> results;
    int done = 0;
    for (int i = 0; i < static_cast<int>(stage.sections.size()); ++i) {
      CourseSection& section = *stage.sections[static_cast<std::size_t>(i)];
      std::string folder = sectionFolder(i);
      for (int p = 0; p < section.patternCount(); ++p) {
        std::string name = patternName(i, p);
        if (!options_.onlySection.empty() && folder != options_.onlySection) {
          ++done;
          continue;
        }
        if (progress) progress(done, total, folder + "/" + name);
        results.push_back(validatePattern(i, p, folder, name));
        ++done;
      }
    }
    return results;
  }

 private:
  std::string sectionFolder(int index) const {
    return course_.sections[static_cast<std::size_t>(index)].folder;
  }
  std::string patternName(int index, int p) const {
    return course_.sections[static_cast<std::size_t>(index)]
        .patterns[static_cast<std::size_t>(p)]
        .name;
  }

  void clearBalls() {
    cf::SceneObject& parent = launchCup_->object();
    for (int i = 0; i < parent.childCount(); ++i) {
      cf::SceneObject* o = parent.child(i);
      auto* ball = o->getComponent<BallState>();
      if (!ball || !o->activeSelf()) continue;
      pool_->returnBall(ball);
      o->setActive(false);
    }
    tracked_.clear();
  }

  /// Section `index` alone shows pattern `p`, set up as the section number `index`.
  void show(int index, int p) {
    StageLayout& stage = *stage_;
    for (int i = 0; i < static_cast<int>(stage.sections.size()); ++i) {
      CourseSection& s = *stage.sections[static_cast<std::size_t>(i)];
      if (s.shownPattern >= 0) s.object().child(s.shownPattern)->setActive(false);
      s.shownPattern = -1;
      s.isLast = false;
      s.object().setActive(i == index);
    }
    CourseSection& s = *stage.sections[static_cast<std::size_t>(index)];
    s.shownPattern = s.patternChild(p);
    cf::SceneObject& pattern = *s.object().child(s.shownPattern);
    if (cf::SceneObject* row = CourseSection::rowOf(pattern)) {
      for (int k = 0; k < row->childCount(); ++k) {
        if (auto* brick = row->child(k)->getComponent<Brick>()) {
          brick->setSectionIndex(index);
          brick->resetBrick();
        }
      }
    }
    // The first stage's colour lesson would stand the game still; the pours test the course.
    for (int k = 0; k < pattern.childCount(); ++k) {
      if (pattern.child(k)->getComponent<TutorialCaller>()) pattern.child(k)->setActive(false);
    }
    pattern.setActive(true);
    walls_.clear();
    pattern.getComponentsInChildren<CountWall>(walls_, false);
    cups_.clear();
    pattern.getComponentsInChildren<RelayCup>(cups_, false);
    placeGoal(index);
  }

  /// Where section `index` can be a stage's last, the goal cup waits below it; else far away.
  void placeGoal(int index) {
    GoalSet& goal = *stage_->goal;
    int length = index + 1 - goal.fewestSections;
    goal_ = {};
    if (length < 0 || length >= static_cast<int>(goal.lengthPosY.size())) {
      cf::Vec3 p = goal.object().position();
      goal.object().setPosition({p.x, -10000.0f, p.z});
      return;
    }
    goal.setGoalPosition(length);
    auto* box = goalCheck_->object().getComponent<cf::BoxCollider>();
    if (!box) return;
    cf::Vec3 centre = goalCheck_->object().position() + box->center();
    cf::Vec3 half = box->size() * 0.5f;
    goal_ = {true, centre - half, centre + half};
  }

  void setColour(bool first) {
    ColourSwitch& colours = *colours_;
    for (int i = 0; i < 120 && colours.showsFirstColour() != first; ++i) {
      if (colours.isTouch) colours.switchColour();
      session_->step(kFrame);
    }
  }

  /// The pour's lowest row, above the section's origin: under the launch cup, and above every
  /// element a block of balls could land on at once.
  float pourHeight(int index, int p) const {
    const CoursePattern& pattern =
        course_.sections[static_cast<std::size_t>(index)].patterns[static_cast<std::size_t>(p)];
    float top = kPourHeight;
    for (const CourseRelayCup& c : pattern.relayCups)
      top = std::max(top, c.y + kRelayCupTop + kPourClearance);
    for (const CourseCountWall& w : pattern.countWalls)
      top = std::max(top, w.y + kPourClearance);
    for (const CourseObstacle& o : pattern.obstacles)
      top = std::max(top, o.y + o.width / 2 + kPourClearance);
    return top;
  }

  void pour(int index, float x, float height, int balls) {
    float top = stage_->sections[static_cast<std::size_t>(index)]->object().position().y + height;
    int columns = balls > kWideBlockAbove ? kWideBlockColumns : kBlockColumns;
    for (int i = 0; i < balls; ++i) {
      BallState* ball = pool_->takeBall();
      if (!ball) break;
      float dx =
          kBlockSpacing * (static_cast<float>(i % columns) - static_cast<float>(columns - 1) / 2);
      float dy = kBlockSpacing * static_cast<float>(i / columns);
      ball->setLevel(index);
      cf::Vec3 at{x + dx, top + dy, -1.5f};
      ball->object().setPosition(at);
      ball->object().setActive(true);
      if (auto* body = ball->object().getComponent<cf::RigidBody>()) body->setVelocity({});
    }
    // Poured balls are in play: the count stays high enough that destroyed balls never end
    // the attempt.
    restoreHeadroom();
  }

  void restoreHeadroom() {
    StageFacts* facts = stageFactsOf(session_->world());
    int inPlay = session_->stage().ballsInPlay();
    if (facts && inPlay != kCountHeadroom) facts->ballsSpawned(kCountHeadroom - inPlay);
  }

  /// Steps until every ball of the pour got through, stood still, rests on a standing wall or
  /// ran out of time; tips every relay cup that fills, as a player would. Returns the game
  /// seconds the pour took.
  float follow(int index, PatternResult& r) {
    StageLayout& stage = *stage_;
    float bottom =
        stage.sections[static_cast<std::size_t>(index)]->object().position().y - sectionPitch() / 2;
    std::vector<CupWatch> cups;
    for (RelayCup* cup : cups_)
      cups.push_back({cup});
    float t = 0;
    for (;;) {
      noteCaught();
      noteDestroyed(r);
      int falling = 0;
      cf::SceneObject& parent = launchCup_->object();
      for (int i = 0; i < parent.childCount(); ++i) {
        cf::SceneObject* o = parent.child(i);
        auto* ball = o->getComponent<BallState>();
        if (!ball || !o->activeSelf()) continue;
        falling += watch(*ball, bottom, r) ? 1 : 0;
      }
      bool cupsBusy = false;
      for (CupWatch& c : cups)
        cupsBusy = playCup(c) || cupsBusy;
      if (falling == 0 && !cupsBusy) {
        countHeld(r);
        return t;
      }
      if (t >= options_.timeout) {
        timedOut(t, r);
        return t;
      }
      session_->step(kFrame);
      t += kFrame;
    }
  }

  /// Drives one relay cup as a player would: waits for it to fill, presses, lets go where it
  /// stands the next frame, and gives the count of balls in play its headroom back once the
  /// spray has taken the count. True while the cup holds balls or sprays.
  bool playCup(CupWatch& c) {
    RelayCup& cup = *c.cup;
    if (c.tipped) {
      bool spraying = cup.pourLook && cup.pourLook->activeSelf();
      if (spraying && !c.countBack) {
        c.countBack = true;
        restoreHeadroom();
      }
      return !c.countBack || cup.isRoutineRunning("fallingBall");
    }
    if (cup.isMove) {
      input_->push({cf::PointerEvent::Kind::Up, kPressPoint});
      c.tipped = true;
      return true;
    }
    if (cup.isFull) {
      // The spray pours as many balls as are in play: those the cup took and those still on
      // their way below it.
      if (StageFacts* facts = stageFactsOf(session_->world()))
        facts->ballCountSet(cup.currentCnt + ballsFalling());
      input_->push({cf::PointerEvent::Kind::Down, kPressPoint});
      ++c.pressFrames;
      return true;
    }
    return !cup.isFirst;
  }

  int ballsFalling() const {
    int n = 0;
    for (const auto& [ball, tr] : tracked_)
      n += tr.state == Tracked::State::Falling && ball->object().activeSelf() ? 1 : 0;
    return n;
  }

  RelayCup* cupHolding(const BallState& ball) const {
    for (RelayCup* cup : cups_)
      if (ball.object().parent() == &cup->object()) return cup;
    return nullptr;
  }

  /// Balls a relay cup took since the last look.
  void noteCaught() {
    for (auto& [ball, tr] : tracked_)
      if (tr.state == Tracked::State::Falling && cupHolding(*ball))
        tr.state = Tracked::State::InCup;
  }

  /// Balls that left play since the last look without getting through: a brick of the other
  /// colour took them, or a relay cup gave them back to the pool as it poured fresh ones.
  void noteDestroyed(PatternResult& r) {
    for (auto& [ball, tr] : tracked_) {
      if (ball->object().activeSelf()) continue;
      if (tr.state == Tracked::State::Falling) {
        tr.state = Tracked::State::Destroyed;
        ++r.destroyed;
      } else if (tr.state == Tracked::State::InCup) {
        tr.state = Tracked::State::Relayed;
        ++r.relayed;
      }
    }
  }

  /// The standing count wall whose counting volume holds `p`, or nullptr.
  CountWall* standingWallAt(cf::Vec3 p) const {
    for (CountWall* wall : walls_) {
      if (wall->isCrash) continue;
      auto* box = wall->object().getComponent<cf::BoxCollider>();
      if (!box) continue;
      cf::Vec3 centre = wall->object().position() + box->center();
      cf::Vec3 half = box->size() * 0.5f;
      if (std::fabs(p.x - centre.x) <= half.x && std::fabs(p.y - centre.y) <= half.y) return wall;
    }
    return nullptr;
  }

  /// Balls at rest on a standing wall when the pour ends are held: the wall waits for more.
  void countHeld(PatternResult& r) {
    for (auto& [ball, tr] : tracked_) {
      if (tr.state != Tracked::State::Falling || !ball->object().activeSelf()) continue;
      if (standingWallAt(ball->object().position())) ++r.held;
    }
  }

  void timedOut(float t, PatternResult& r) {
    for (auto& [ball, tr] : tracked_) {
      bool inCup = tr.state == Tracked::State::InCup;
      if (tr.state != Tracked::State::Falling && !inCup) continue;
      if (!ball->object().activeSelf()) continue;
      if (!inCup && standingWallAt(ball->object().position())) {
        ++r.held;
        continue;
      }
      cf::Vec3 p = ball->object().position();
      ++r.lost;
      note(r, std::string(inCup ? "ball still in a relay cup" : "ball still on the course") +
                  " after " + fixed(t) + " s at (" + fixed(p.x) + ", " + fixed(p.y) + ")");
    }
  }

  /// Looks at one active ball under the launch cup; true while it is still on its way.
  bool watch(BallState& ball, float bottom, PatternResult& r) {
    auto [it, fresh] = tracked_.try_emplace(&ball);
    Tracked& tr = it->second;
    // A relay cup gave this ball back and the pool handed it out again in the same frame.
    if (tr.state == Tracked::State::InCup) {
      tr.state = Tracked::State::Relayed;
      ++r.relayed;
    }
    // A ball the pool handed out again is a new ball.
    if (fresh || tr.state == Tracked::State::Destroyed || tr.state == Tracked::State::Relayed) {
      tr = {};
      ++r.balls;
    }
    if (tr.state != Tracked::State::Falling) return false;
    cf::SceneObject& o = ball.object();
    cf::Vec3 p = o.position();
    if (p.y < bottom || goal_.holds(p)) {
      ++r.through;
      // Counted, as the goal cup counts a ball when it enters; then out of the way and out of
      // the books, since the pool may hand it out again. How the goal cup holds a pile is the
      // goal cup's own matter.
      pool_->returnBall(&ball);
      o.setActive(false);
      tracked_.erase(it);
      return false;
    }
    auto* body = o.getComponent<cf::RigidBody>();
    float speed = body ? body->velocity().length() : 1.0f;
    tr.stillFor = speed < kStillSpeed ? tr.stillFor + kFrame : 0.0f;
    if (tr.stillFor < options_.rest) return true;
    // Resting on a standing wall, a ball waits for the wall to break: held, not stuck.
    if (standingWallAt(p)) return false;
    tr.state = Tracked::State::AtRest;
    ++r.atRest;
    note(r, "ball at rest at (" + fixed(p.x) + ", " + fixed(p.y) + ")" +
                (body && body->isSleeping() ? ", asleep" : "") +
                (body && body->isKinematic() ? ", kinematic" : ""));
    return false;
  }

  /// One pour from a fresh layout of the pattern (as every attempt starts): clears the balls,
  /// sets the colour, pours, follows.
  void pourOnce(int index, int p, float x, bool firstColour, int balls, PatternResult& r) {
    clearBalls();
    show(index, p);
    if (!cups_.empty()) {
      float cupX = cups_.front()->object().position().x;
      x = std::clamp(x, cupX - kOverCup, cupX + kOverCup);
    }
    setColour(firstColour);
    pour(index, x, pourHeight(index, p), balls);
    r.slowest = std::max(r.slowest, follow(index, r));
    ++r.pours;
  }

  /// The most balls a wall can need: its own target, or, once every wall draws, the largest
  /// draw at its height.
  static int mostNeeded(const CountWall& wall) {
    int drawn = wall.object().position().y > CountWall::kLowTargetAbove ? 15 : 30;
    return std::max(wall.isFixed ? wall.targetWeight : 0, drawn);
  }

  /// Every wall of the pattern breaks under a pour of as many balls as it can need.
  void checkWalls(int index, int p, PatternResult& r) {
    if (walls_.empty()) return;
    int balls = options_.ballsPerPour;
    for (CountWall* wall : walls_)
      balls = std::max(balls, mostNeeded(*wall) + kWallPourExtra);
    pourOnce(index, p, 0.0f, true, balls, r);
    for (CountWall* wall : walls_) {
      ++r.walls;
      if (wall->isCrash) continue;
      elementFault(r, "the count wall at y " + fixed(wall->object().position().y) +
                          " did not break under " + std::to_string(balls) + " balls (it holds " +
                          std::to_string(wall->currentWeight) + " of " +
                          std::to_string(wall->targetWeight) + ")");
    }
  }

  /// Every relay cup catches a pour over it, fills, and is tipped; its spray is followed with
  /// the rest of the pour.
  void checkCups(int index, int p, PatternResult& r) {
    for (std::size_t k = 0; k < cups_.size(); ++k) {
      show(index, p);
      RelayCup* cup = cups_[k];
      float x = cup->object().position().x;
      pourOnce(index, p, x, true, options_.ballsPerPour, r);
      cup = cups_[k];
      ++r.cups;
      std::string where =
          "the relay cup at x " + fixed(x) + ", y " + fixed(cup->object().parent()->position().y);
      if (cup->isFirst) {
        elementFault(r, where + " caught none of a pour over it");
      } else if (!cup->isPoured) {
        elementFault(r, where + " never filled (" + std::to_string(cup->currentCnt) + " caught)");
      }
    }
  }

  PatternResult validatePattern(int index, int p, const std::string& folder,
                                const std::string& name) {
    PatternResult r;
    r.section = folder;
    r.pattern = name;
    r.sectionIndex = index;
    r.patternIndex = p;
    // Every entry point with the first colour, then with the other, as many as asked for.
    int pours = options_.pours > 0 ? options_.pours : static_cast<int>(options_.entries.size()) * 2;
    for (int k = 0; k < pours; ++k) {
      std::size_t n = options_.entries.size();
      bool first = (static_cast<std::size_t>(k) / n) % 2 == 0;
      if (options_.pours > 0 && options_.pours <= static_cast<int>(n)) first = (p + k) % 2 == 0;
      pourOnce(index, p, options_.entries[static_cast<std::size_t>(k) % n], first,
               options_.ballsPerPour, r);
    }
    checkWalls(index, p, r);
    checkCups(index, p, r);
    clearBalls();
    return r;
  }

  float sectionPitch() const {
    StageLayout& stage = *stage_;
    if (stage.sections.size() < 2) return 40.0f;
    return stage.sections[0]->object().position().y - stage.sections[1]->object().position().y;
  }

  static std::string fixed(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
  }
  static void note(PatternResult& r, const std::string& line) {
    if (r.problems.size() < kProblemsKept) r.problems.push_back(line);
  }
  /// An element a player could not get past: always reported.
  static void elementFault(PatternResult& r, const std::string& line) {
    ++r.elementFaults;
    r.problems.push_back(line);
  }

  ValidationOptions options_;
  CourseData course_;
  /// The one component of this kind in the game scene, active or not.
  template <class T>
  T& inScene() const {
    for (cf::SceneObject* root : session_->world().roots())
      if (T* found = root->getComponentInChildren<T>(true)) return *found;
    throw std::runtime_error(std::string("the game scene has no ") + typeid(T).name());
  }

  std::unique_ptr<GameSession> session_;
  LaunchCup* launchCup_ = nullptr;
  GoalCup* goalCheck_ = nullptr;
  StageLayout* stage_ = nullptr;
  BallPool* pool_ = nullptr;
  ColourSwitch* colours_ = nullptr;
  Hud* hud_ = nullptr;
  cf::ScriptedInput* input_ = nullptr;  // the validator's pointer, owned by the session
  std::map<BallState*, Tracked> tracked_;
  std::vector<CountWall*> walls_;  // of the shown pattern
  std::vector<RelayCup*> cups_;    // of the shown pattern
  GoalBox goal_;
};

}  // namespace

std::vector<PatternResult> validateCourse(
    const ValidationOptions& options,
    const std::function<void(int, int, const std::string&)>& progress) {
  Validator v(options);
  return v.run(progress);
}

}  // namespace cupfall
