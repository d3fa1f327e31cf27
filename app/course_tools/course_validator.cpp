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
#include "course/goal_cup.h"
#include "model/stage_facts.h"
#include "platform/core/scene_object.h"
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
// Where a pour starts, above the section's origin: by its camera trigger, under the launch cup.
constexpr float kPourHeight = 8.5f;
// Reports keep the first few problems of a pattern.
constexpr std::size_t kProblemsKept = 4;
// So many balls in play that no brick's count change can end the stage, and fewer than the
// count at which bricks of a last section start holding balls back.
constexpr int kCountHeadroom = 100000;

/// The goal cup's volume in world space, where a ball counts as arrived.
struct GoalBox {
  bool placed = false;
  cf::Vec3 low{}, high{};
  bool holds(cf::Vec3 p) const {
    return placed && p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
  }
};

struct Tracked {
  enum class State { Falling, Through, Destroyed, AtRest };
  State state = State::Falling;
  float stillFor = 0;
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
    session_ = std::make_unique<GameSession>(s);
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

  void pour(int index, float x) {
    float top =
        stage_->sections[static_cast<std::size_t>(index)]->object().position().y + kPourHeight;
    for (int i = 0; i < options_.ballsPerPour; ++i) {
      BallState* ball = pool_->takeBall();
      if (!ball) break;
      float dx = kBlockSpacing * (static_cast<float>(i % kBlockColumns) -
                                  static_cast<float>(kBlockColumns - 1) / 2);
      float dy = kBlockSpacing * static_cast<float>(i / kBlockColumns);
      ball->setLevel(index);
      cf::Vec3 at{x + dx, top + dy, -1.5f};
      ball->object().setPosition(at);
      ball->object().setActive(true);
      if (auto* body = ball->object().getComponent<cf::RigidBody>()) body->setVelocity({});
    }
    // Poured balls are in play: the count stays high enough that destroyed balls never end
    // the attempt.
    cupfall::StageFacts* facts = cupfall::stageFactsOf(session_->world());
    int inPlay = session_->stage().ballsInPlay();
    if (facts && inPlay != kCountHeadroom) facts->ballsSpawned(kCountHeadroom - inPlay);
  }

  /// Steps until every ball of the pour got through, stood still or ran out of time; returns
  /// the game seconds the pour took.
  float follow(int index, PatternResult& r) {
    StageLayout& stage = *stage_;
    float bottom =
        stage.sections[static_cast<std::size_t>(index)]->object().position().y - sectionPitch() / 2;
    float t = 0;
    for (;;) {
      noteDestroyed(r);
      int falling = 0;
      cf::SceneObject& parent = launchCup_->object();
      for (int i = 0; i < parent.childCount(); ++i) {
        cf::SceneObject* o = parent.child(i);
        auto* ball = o->getComponent<BallState>();
        if (!ball || !o->activeSelf()) continue;
        falling += watch(*ball, bottom, r) ? 1 : 0;
      }
      if (falling == 0) return t;
      if (t >= options_.timeout) {
        for (auto& [ball, tr] : tracked_) {
          if (tr.state != Tracked::State::Falling) continue;
          cf::Vec3 p = ball->object().position();
          ++r.lost;
          note(r, "ball still on the course after " + fixed(t) + " s at (" + fixed(p.x) + ", " +
                      fixed(p.y) + ")");
        }
        return t;
      }
      session_->step(kFrame);
      t += kFrame;
    }
  }

  /// Balls that left play since the last look without getting through: a brick of the other
  /// colour took them.
  void noteDestroyed(PatternResult& r) {
    for (auto& [ball, tr] : tracked_) {
      if (tr.state == Tracked::State::Falling && !ball->object().activeSelf()) {
        tr.state = Tracked::State::Destroyed;
        ++r.destroyed;
      }
    }
  }

  /// Looks at one active ball; true while it is still on its way.
  bool watch(BallState& ball, float bottom, PatternResult& r) {
    auto [it, fresh] = tracked_.try_emplace(&ball);
    Tracked& tr = it->second;
    // A ball the pool handed out again is a new ball.
    if (fresh || tr.state == Tracked::State::Destroyed) {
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
    tr.state = Tracked::State::AtRest;
    ++r.atRest;
    note(r, "ball at rest at (" + fixed(p.x) + ", " + fixed(p.y) + ")" +
                (body && body->isSleeping() ? ", asleep" : "") +
                (body && body->isKinematic() ? ", kinematic" : ""));
    return false;
  }

  PatternResult validatePattern(int index, int p, const std::string& folder,
                                const std::string& name) {
    PatternResult r;
    r.section = folder;
    r.pattern = name;
    r.sectionIndex = index;
    r.patternIndex = p;
    show(index, p);
    // Every entry point with the first colour, then with the other, as many as asked for.
    int pours = options_.pours > 0 ? options_.pours : static_cast<int>(options_.entries.size()) * 2;
    for (int k = 0; k < pours; ++k) {
      std::size_t n = options_.entries.size();
      bool first = (static_cast<std::size_t>(k) / n) % 2 == 0;
      if (options_.pours > 0 && options_.pours <= static_cast<int>(n)) first = (p + k) % 2 == 0;
      clearBalls();
      setColour(first);
      pour(index, options_.entries[static_cast<std::size_t>(k) % n]);
      r.slowest = std::max(r.slowest, follow(index, r));
      ++r.pours;
    }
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
  std::map<BallState*, Tracked> tracked_;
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
