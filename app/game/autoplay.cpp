#include "app/game/autoplay.h"

#include <algorithm>
#include <cmath>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "course/brick.h"
#include "course/count_wall.h"
#include "course/relay_cup.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/touch_drag.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/ui/rect.h"
#include "presentation/camera_rig.h"
#include "presentation/row_view_watch.h"
#include "registry/game_parts.h"
#include "stage/stage_layout.h"
#include "ui/hud.h"
#include "ui/tutorial.h"

namespace cupfall {

namespace {
bool visible(const cf::SceneObject* o) {
  return o && o->activeInHierarchy() && o->localScale().x > 0.99f;
}

/// What the player sees: the camera's view this frame.
bool seen(const GameParts& parts, cf::Vec3 point) {
  return inDirectorView(*parts.director, point);
}

/// The bricks of section `index`'s shown pattern while its row is on screen (or, unless
/// `onScreen`, also when it is not), or none.
std::vector<Brick*> rowOf(const GameParts& parts, int index, bool onScreen = true) {
  std::vector<Brick*> out;
  StageLayout* layout = parts.layout;
  if (!layout || index < 0 || index >= static_cast<int>(layout->sections.size())) return out;
  CourseSection* section = layout->sections[static_cast<std::size_t>(index)];
  if (!section || !section->object().activeInHierarchy()) return out;
  cf::SceneObject* row = section->brickRow();
  if (!row || !row->activeInHierarchy() || row->childCount() == 0) return out;
  if (onScreen && !seen(parts, CourseSection::firstBrick(*row)->position())) return out;
  for (int i = 0; i < row->childCount(); ++i) {
    if (auto* brick = row->child(i)->getComponent<Brick>()) out.push_back(brick);
  }
  return out;
}

float halfWidth(const Brick& brick) {
  const auto* box = brick.object().getComponent<cf::BoxCollider>();
  return box ? box->size().x * 0.5f : 1.0f;
}

/// The shown relay cups of the course, top to bottom.
std::vector<RelayCup*> relayCupsOf(const GameParts& parts) {
  std::vector<RelayCup*> out;
  if (!parts.layout) return out;
  for (CourseSection* section : parts.layout->sections) {
    if (section && section->object().activeInHierarchy())
      section->object().getComponentsInChildren<RelayCup>(out);
  }
  return out;
}

/// The section holding `o`, by its index in the layout; -1 when none.
int sectionOf(const GameParts& parts, const cf::SceneObject& o) {
  const auto& list = parts.layout->sections;
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (const cf::SceneObject* up = &o; up; up = up->parent())
      if (up == &list[i]->object()) return static_cast<int>(i);
  }
  return -1;
}

/// True when `p` lies in the counting volume of a standing count wall holding balls.
bool restsOnStandingWall(const GameParts& parts, cf::Vec3 p) {
  std::vector<CountWall*> walls;
  for (CourseSection* section : parts.layout->sections) {
    if (section && section->object().activeInHierarchy())
      section->object().getComponentsInChildren<CountWall>(walls);
  }
  for (CountWall* wall : walls) {
    if (!wall->holdsBalls()) continue;
    const auto* box = wall->object().getComponent<cf::BoxCollider>();
    if (!box) continue;
    cf::Vec3 centre = wall->object().position() + box->center();
    cf::Vec3 half = box->size() * 0.5f;
    if (std::fabs(p.x - centre.x) <= half.x && std::fabs(p.y - centre.y) <= half.y) return true;
  }
  return false;
}

/// A hidden value is worth a gamble: it is 5 or more.
int expectedValue(const Brick& brick) {
  return brick.isRandom ? 6 : brick.multiplier;
}

/// The brick whose span holds `x`, or nullptr.
Brick* brickAt(const std::vector<Brick*>& row, float x) {
  for (Brick* b : row) {
    if (std::fabs(x - b->object().position().x) <= halfWidth(*b)) return b;
  }
  return nullptr;
}

// Taps land away from every button.
constexpr cf::Vec2 kTapPoint{270, 430};
// Leading balls closer than this above their row decide the colour (world units).
constexpr float kLookAhead = 7.0f;
constexpr float kRowHalfHeight = 0.6f;
constexpr float kBallRadius = 0.5f;
// A relay cup is dragged no farther than this from the centre line (its drag stops short of
// its reach of 3.2).
constexpr float kRelayReach = 3.0f;
// A relay cup held this long lets go wherever it stands.
constexpr int kLongestRelayDrag = 90;
// After a switch the balls need a moment to reach the bricks it was made for.
constexpr int kTapGapFrames = 24;
// Balls one after another bound for the other colour, none for the shown one between them:
// this many make a player switch, as a trickle off a stopped bar does.
constexpr int kTrickleBalls = 3;
// An interstitial is looked at this long (real seconds) before the bot closes it.
constexpr double kAdLookSeconds = 2.0;
// One clear in three the bot watches the video, stopping the arrow this long after it starts.
constexpr int kVideoOneIn = 3;
constexpr float kEarliestVideoPress = 0.3f;
constexpr float kLatestVideoPress = 1.2f;
// A person reacts to what they see after about a quarter to two fifths of a second.
constexpr float kFastestReaction = 0.22f;
constexpr float kSlowestReaction = 0.38f;
}  // namespace

AutoplayInput::AutoplayInput(std::uint64_t seed, cf::Vec2 screen)
    : screen_(screen), random_(seed ^ 0x5bd1e995u) {}

void AutoplayInput::pressButton(const cf::SceneObject* button, std::vector<cf::PointerEvent>& out) {
  const auto* rect = button->getComponent<cf::UiRect>();
  if (!rect) return;
  cf::Vec2 at = rect->screenRect().center();
  out.push_back({cf::PointerEvent::Kind::Down, at});
  out.push_back({cf::PointerEvent::Kind::Up, at});
  cooldown_ = 30;
}

void AutoplayInput::poll(const cf::World& world, std::vector<cf::PointerEvent>& out) {
  if (cooldown_ > 0) {
    --cooldown_;
    return;
  }
  const GameParts* parts = GameParts::of(world);
  if (!parts) return;
  // A full-screen ad covers the game: nothing behind it can be pressed.
  const auto* ads = world.service<cf::AdMediationSdk>();
  if (ads && ads->shownAd()) {
    closeAd(world, out);
    return;
  }
  Hud* ui = parts->hud;
  if (ui && chooseReward(world, ui->rvGetBtn, out)) return;
  if (ui && ui->retryBtn && visible(&ui->retryBtn->object())) {
    pressButton(&ui->retryBtn->object(), out);
    phase_ = Phase::Idle;
    tapAt_ = -1;
    relayCup_ = nullptr;
    holdsRelayCup_ = false;
    trickle_.clear();
    return;
  }
  if (ui && ui->nextBtn && visible(&ui->nextBtn->object())) {
    pressButton(&ui->nextBtn->object(), out);
    phase_ = Phase::Idle;
    tapAt_ = -1;
    relayCup_ = nullptr;
    holdsRelayCup_ = false;
    trickle_.clear();
    return;
  }
  dragCup(*parts, out);
  if (phase_ != Phase::Released) return;
  if (playRelayCup(world, *parts, out)) return;
  watchColours(world, *parts, out);
}

bool AutoplayInput::playRelayCup(const cf::World& world, const GameParts& parts,
                                 std::vector<cf::PointerEvent>& out) {
  if (holdsRelayCup_) {
    RelayCup& cup = *relayCup_;
    ++relayFrames_;
    float x = cup.object().position().x;
    float gap = relayTargetX_ - x;
    if (!cup.isMove || std::fabs(gap) < 0.15f || relayFrames_ > kLongestRelayDrag) {
      out.push_back({cf::PointerEvent::Kind::Up, pointer_});
      holdsRelayCup_ = false;
      relayCup_ = nullptr;
      // The spray falls on the brick the bot chose: a player switches to its colour as soon
      // as the taps come back, without waiting to see the balls.
      std::vector<Brick*> row = rowOf(parts, sectionOf(parts, cup.object()), false);
      Brick* aimed = brickAt(row, x);
      if (aimed && aimed->isDefault != parts.colours->showsFirstColour())
        tapAt_ = world.time().time + RelayCup::kPourAfter + reactionTime();
      return false;
    }
    float unitsPerPixel = cup.multiSet ? cup.multiSet->worldUnitsPerPixel(screen_.y) : 0.05f;
    pointer_.x += std::clamp(gap / std::max(unitsPerPixel, 1e-4f), -12.0f, 12.0f);
    out.push_back({cf::PointerEvent::Kind::Move, pointer_});
    return true;
  }
  // A cup that fills turns the camera to itself, so a player sees every full cup: take hold
  // of it a reaction time after it shows full.
  if (relayCup_ && !relayCup_->isFull) relayCup_ = nullptr;
  if (!relayCup_) {
    for (RelayCup* cup : relayCupsOf(parts)) {
      if (!cup->isFull) continue;
      relayCup_ = cup;
      relayAt_ = world.time().time + reactionTime();
      break;
    }
    if (!relayCup_) return false;
  }
  if (world.time().time < relayAt_) return true;
  relayTargetX_ = relaySpot(parts, *relayCup_);
  pointer_ = {screen_.x * 0.5f, screen_.y * 0.45f};
  out.push_back({cf::PointerEvent::Kind::Down, pointer_});
  holdsRelayCup_ = true;
  relayFrames_ = 0;
  tapAt_ = -1;
  return true;
}

float AutoplayInput::relaySpot(const GameParts& parts, const RelayCup& cup) {
  float x = cup.object().position().x;
  // The camera shows a full cup with the row below it.
  std::vector<Brick*> row = rowOf(parts, sectionOf(parts, cup.object()), false);
  Brick* best = nullptr;
  float bestSpot = x;
  for (Brick* b : row) {
    // Where the whole spray lands on the brick, as far as the cup reaches.
    float bx = b->object().position().x;
    float inside = std::max(halfWidth(*b) - RelayCup::kSpraySpread, 0.0f);
    float low = std::max(bx - inside, -kRelayReach), high = std::min(bx + inside, kRelayReach);
    if (low > high) continue;
    float spot = std::clamp(bx, low, high);
    // The higher value wins; of two equal, the one the cup reaches sooner.
    bool better = !best || expectedValue(*b) > expectedValue(*best) ||
                  (expectedValue(*b) == expectedValue(*best) &&
                   std::fabs(spot - x) < std::fabs(bestSpot - x));
    if (!better) continue;
    best = b;
    bestSpot = spot;
  }
  return bestSpot;
}

void AutoplayInput::closeAd(const cf::World& world, std::vector<cf::PointerEvent>& out) {
  const auto& ads = *world.service<cf::AdMediationSdk>();
  const cf::SceneObject* overlay = world.find("Ad Overlay");
  const cf::SceneObject* close = overlay ? overlay->findPath("Close Btn") : nullptr;
  if (!close || !close->activeInHierarchy()) return;
  double open = world.time().realtime - ads.shownAd()->openedAt;
  if (ads.rewardSecondsLeft() > 0 || open < kAdLookSeconds) return;
  pressButton(close, out);
}

bool AutoplayInput::chooseReward(const cf::World& world, const cf::SceneObject* videoButton,
                                 std::vector<cf::PointerEvent>& out) {
  if (!visible(videoButton)) {
    rewardChoiceSeen_ = false;
    videoAt_ = -1;
    return false;
  }
  double now = world.time().time;
  if (!rewardChoiceSeen_) {
    rewardChoiceSeen_ = true;
    if (random_.range(0, kVideoOneIn) == 0)
      videoAt_ = now + random_.range(kEarliestVideoPress, kLatestVideoPress);
  }
  if (videoAt_ < 0 || now < videoAt_) return false;
  videoAt_ = -1;
  pressButton(videoButton, out);
  return true;
}

float AutoplayInput::reactionTime() {
  return random_.range(kFastestReaction, kSlowestReaction);
}

void AutoplayInput::tap(std::vector<cf::PointerEvent>& out) {
  out.push_back({cf::PointerEvent::Kind::Down, kTapPoint});
  out.push_back({cf::PointerEvent::Kind::Up, kTapPoint});
  tapCooldown_ = kTapGapFrames;
}

float AutoplayInput::chooseSpot(const GameParts& parts) {
  std::vector<Brick*> row = rowOf(parts, 0);
  bool colour = parts.colours->showsFirstColour();
  // On the first stage the taps stay off until the colour lesson, so only the first colour
  // counts there; later a tap can match any brick.
  bool anyColour = parts.layout->stageNumber != 0;
  Brick* best = nullptr;
  for (Brick* b : row) {
    if (!anyColour && b->isDefault != colour) continue;
    if (!best || expectedValue(*b) > expectedValue(*best)) best = b;
  }
  if (!best) return random_.range(-1.5f, 1.5f);
  // Aim inside the brick, a little off its centre so the spot differs between attempts.
  float x = best->object().position().x;
  float slack = std::max(halfWidth(*best) - 1.2f, 0.0f);
  return std::clamp(x + random_.range(-slack, slack) * 0.5f, -4.3f, 4.3f);
}

void AutoplayInput::watchColours(const cf::World& world, const GameParts& parts,
                                 std::vector<cf::PointerEvent>& out) {
  if (tapCooldown_ > 0) {
    --tapCooldown_;
    return;
  }
  // The colour lesson stands the game still until a tap.
  Tutorial* tutorial = parts.tutorial;
  if (world.timeScale() == 0) {
    if (tutorial && tutorial->colorTutoSet && tutorial->colorTutoSet->activeInHierarchy()) {
      tap(out);
      tapCooldown_ = 20;
    }
    tapAt_ = -1;
    return;
  }
  // A tap decided on lands a reaction time later, whatever happened meanwhile.
  double now = world.time().time;
  if (tapAt_ >= 0) {
    if (now >= tapAt_) {
      tapAt_ = -1;
      tap(out);
    }
    return;
  }
  LaunchCup* cup = parts.cup;
  ColourSwitch* colours = parts.colours;
  if (!colours->isStart) return;
  // The balls about to meet a row decide, each for the brick below it; balls already inside
  // a brick are safe whatever the colour. A clear majority is asked for, so a stream spread
  // over two bricks does not make the colour flicker.
  std::vector<std::vector<Brick*>> rows;
  int sections = static_cast<int>(parts.layout->sections.size());
  for (int index = 0; index < sections; ++index)
    rows.push_back(rowOf(parts, index));
  int same = 0;
  std::vector<const cf::SceneObject*> bound;  // bound for the other colour
  cf::SceneObject& parent = cup->object();
  for (int i = 1; i < parent.childCount(); ++i) {
    cf::SceneObject* o = parent.child(i);
    if (!o->activeSelf()) continue;
    auto* ball = o->getComponent<BallState>();
    if (!ball || ball->inGoal() || !seen(parts, o->position())) continue;
    // A ball waiting on a standing wall meets its brick only once the wall breaks.
    if (restsOnStandingWall(parts, o->position())) continue;
    int level = ball->level();
    if (level < 0 || level >= static_cast<int>(rows.size())) continue;
    const std::vector<Brick*>& row = rows[static_cast<std::size_t>(level)];
    if (row.empty()) continue;
    float gap = o->position().y - (row.front()->object().position().y + kRowHalfHeight);
    if (gap < kBallRadius || gap > kLookAhead) continue;
    Brick* b = brickAt(row, o->position().x);
    if (!b) continue;
    if (b->isDefault == colours->showsFirstColour()) {
      ++same;
    } else {
      bound.push_back(o);
    }
  }
  const int other = static_cast<int>(bound.size());
  if (other >= 3 && other >= 2 * same) {
    tapAt_ = now + reactionTime();
    trickle_.clear();
    return;
  }
  watchTrickle(*colours, same, bound, now);
}

void AutoplayInput::watchTrickle(const ColourSwitch& colours, int same,
                                 const std::vector<const cf::SceneObject*>& bound, double now) {
  // A ball bound for the shown colour, or a switch made meanwhile, ends the trickle.
  if (same > 0 || colours.showsFirstColour() != trickleColour_) trickle_.clear();
  trickleColour_ = colours.showsFirstColour();
  if (same > 0) return;
  for (const cf::SceneObject* o : bound) {
    if (std::find(trickle_.begin(), trickle_.end(), o) == trickle_.end()) trickle_.push_back(o);
  }
  if (static_cast<int>(trickle_.size()) < kTrickleBalls) return;
  tapAt_ = now + reactionTime();
  trickle_.clear();
}

// Press below the cup, slide sideways until the cup stands over the chosen spot, let go.
void AutoplayInput::dragCup(const GameParts& parts, std::vector<cf::PointerEvent>& out) {
  LaunchCup* cup = parts.cup;
  switch (phase_) {
    case Phase::Idle:
      if (!cup->isFirstTouch) return;
      targetX_ = chooseSpot(parts);
      pointer_ = {screen_.x * 0.5f, screen_.y * 0.45f};
      out.push_back({cf::PointerEvent::Kind::Down, pointer_});
      phase_ = Phase::Dragging;
      holdFrames_ = 0;
      return;
    case Phase::Dragging: {
      ++holdFrames_;
      float x = cup->object().position().x;
      float unitsPerPixel = cup->multiSet ? cup->multiSet->worldUnitsPerPixel(screen_.y) : 0.05f;
      float gap = targetX_ - x;
      if (std::fabs(gap) < 0.15f || holdFrames_ > 90) {
        out.push_back({cf::PointerEvent::Kind::Up, pointer_});
        phase_ = Phase::Released;
        return;
      }
      float step = std::clamp(gap / std::max(unitsPerPixel, 1e-4f), -12.0f, 12.0f);
      pointer_.x += step;
      out.push_back({cf::PointerEvent::Kind::Move, pointer_});
      return;
    }
    case Phase::Released:
      if (cup->isFirstTouch) phase_ = Phase::Idle;  // a new attempt has begun
      return;
  }
}

}  // namespace cupfall
