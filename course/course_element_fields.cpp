/*
 * Binds scene data to course elements and the animator, and refuses set-ups the components could
 * not work with. Plain members are registered by name, while animator motions pass through
 * hand-written readers that descend from motion to track to pose. A LoadContext goes down with
 * them and its field path grows on the way, so a failure names the spot. Validators look at the
 * object around a component; a track's child path is checked in a deferred call instead.
 */
#include "course/course_element_fields.h"

#include <set>
#include <string>
#include <vector>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "course/count_wall.h"
#include "course/moving_obstacle.h"
#include "course/relay_cup.h"
#include "course/wind_zone.h"
#include "platform/core/easing.h"
#include "platform/input/touch_drag.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/animator.h"
#include "platform/render/text_label.h"

namespace cupfall {

namespace {

using cf::DataValue;
using cf::LoadContext;

// Works on a copy, so the caller's path stays as it was for the next field. With ctx.field "a[0]"
// and field ".rest" the copy's path is "a[0].rest".
LoadContext at(const LoadContext& ctx, const std::string& field) {
  LoadContext c = ctx;
  c.field = ctx.field.empty() ? field : ctx.field + field;
  return c;
}

// Reads `key` of `v` into `out` when it is there; a field left out keeps its default.
template <class T>
void readIfPresent(const DataValue& v, const char* key, T& out, const LoadContext& ctx) {
  if (const DataValue* field = v.find(key)) {
    LoadContext c = at(ctx, std::string(".") + key);
    cf::readValue(*field, out, c);
  }
}

// Guards the optional fields: readIfPresent passes over an absent key in silence, so a misspelt
// "rotaton" would otherwise just leave the default standing.
void onlyKeys(const DataValue& v, const std::set<std::string>& known, const LoadContext& ctx) {
  if (!v.isObject()) ctx.fail("expected an object {...}, got " + v.kindName());
  for (const auto& [key, value] : v.asObject())
    if (!known.count(key)) at(ctx, "." + key).fail("unknown field");
}

// A part left out keeps the default of KeyedPose. The scene's "rotation" lands in eulerAngles, so
// it is written as three angles.
cf::KeyedPose readPose(const DataValue& v, LoadContext ctx) {
  onlyKeys(v, {"position", "rotation", "scale"}, ctx);
  cf::KeyedPose pose;
  readIfPresent(v, "position", pose.position, ctx);
  readIfPresent(v, "rotation", pose.eulerAngles, ctx);
  readIfPresent(v, "scale", pose.scale, ctx);
  return pose;
}

// Folds the names into one bit mask. A name given twice changes nothing, and an empty list gives
// 0, which differs from leaving "channels" out: then the track keeps its default mask.
unsigned readChannels(const DataValue& v, LoadContext ctx) {
  std::vector<std::string> names;
  cf::readValue(v, names, ctx);
  unsigned channels = 0;
  for (const std::string& n : names) {
    if (n == "position") {
      channels |= cf::kPosePosition;
    } else if (n == "rotation") {
      channels |= cf::kPoseRotation;
    } else if (n == "scale") {
      channels |= cf::kPoseScale;
    } else {
      ctx.fail("expected position, rotation or scale, got \"" + n + "\"");
    }
  }
  return channels;
}

cf::PoseTrack readTrack(const DataValue& v, LoadContext ctx) {
  onlyKeys(v, {"child", "rest", "full", "channels"}, ctx);
  cf::PoseTrack track;
  const DataValue* child = v.find("child");
  // The reader relies on fail() not returning, since child is dereferenced just below. The same
  // holds for the required fields of a motion.
  if (!child) at(ctx, ".child").fail("missing");
  LoadContext c = at(ctx, ".child");
  cf::readValue(*child, track.child, c);
  // Checked once the whole tree exists: the children are built after their parent.
  cf::SceneObject* owner = ctx.object;
  // The lambda runs after this function has returned, so it owns copies of the context and the
  // path. The path is resolved from the object that was being loaded here, not from the scene's
  // root.
  ctx.defer([c, owner, path = track.child] {
    if (!owner || !owner->findPath(path)) c.fail("no child at '" + path + "' below the animator");
  });
  if (const DataValue* rest = v.find("rest")) track.rest = readPose(*rest, at(ctx, ".rest"));
  if (const DataValue* full = v.find("full")) track.full = readPose(*full, at(ctx, ".full"));
  if (const DataValue* ch = v.find("channels"))
    track.channels = readChannels(*ch, at(ctx, ".channels"));
  return track;
}

// A motion must name its parameter and bring a list of tracks, though that list may be empty;
// "from" and "to" may be left out. Tracks keep the order of the scene data.
cf::FloatMotion readMotion(const DataValue& v, LoadContext ctx) {
  onlyKeys(v, {"parameter", "from", "to", "tracks"}, ctx);
  cf::FloatMotion motion;
  const DataValue* parameter = v.find("parameter");
  if (!parameter) at(ctx, ".parameter").fail("missing");
  LoadContext p = at(ctx, ".parameter");
  cf::readValue(*parameter, motion.parameter, p);
  readIfPresent(v, "from", motion.fromValue, ctx);
  readIfPresent(v, "to", motion.toValue, ctx);
  const DataValue* tracks = v.find("tracks");
  if (!tracks || !tracks->isArray()) at(ctx, ".tracks").fail("expected a list of tracks");
  for (std::size_t i = 0; i < tracks->asArray().size(); ++i)
    motion.tracks.push_back(
        readTrack(tracks->asArray()[i], at(ctx, ".tracks[" + std::to_string(i) + "]")));
  return motion;
}

// Goes through all boxes, because an object may carry a solid one beside its trigger and a single
// getComponent could return the wrong one.
bool hasTriggerBox(const cf::SceneObject& o) {
  std::vector<cf::BoxCollider*> boxes;
  o.getComponents(boxes);
  for (cf::BoxCollider* b : boxes)
    if (b->isTrigger()) return true;
  return false;
}

bool hasSolidBox(const cf::SceneObject& o) {
  std::vector<cf::BoxCollider*> boxes;
  o.getComponents(boxes);
  for (cf::BoxCollider* b : boxes)
    if (!b->isTrigger()) return true;
  return false;
}

// Mirrors what CountWall looks up in OnCreate. The wall's own code skips a missing animator,
// label, body or effect without a word, so a faulty scene is stopped here rather than showing up
// as a wall that does not sag or break properly.
void checkCountWall(CountWall& wall, LoadContext& ctx) {
  cf::SceneObject& o = wall.object();
  // countWallSetting divides 100 by the target, so 0 would be an integer division by zero. A
  // target of 20 gives 100 / 20 = 5 and a step of 0.05. The check also covers walls that are not
  // fixed, whose target is drawn later.
  if (wall.targetWeight < 1) {
    ctx.field = "targetWeight";
    ctx.fail("a count wall needs at least 1 ball");
  }
  if (!o.getComponent<cf::Animator>()) ctx.fail("a count wall needs an Animator on its object");
  // Balls are counted in the wall's trigger callbacks; without a trigger volume the count would
  // stay at 0.
  if (!hasTriggerBox(o)) ctx.fail("a count wall needs a trigger BoxCollider on its object");
  if (!o.getComponentInChildren<cf::TextLabel>(true)) ctx.fail("a count wall needs a TextLabel");
  std::vector<CountWallPiece*> pieces;
  o.getComponentsInChildren(pieces, true);
  if (pieces.empty()) ctx.fail("a count wall needs pieces (objects with a CountWallPiece)");
  for (CountWallPiece* piece : pieces) {
    cf::SceneObject& p = piece->object();
    // The child's name must stay equal to kCrashEffect in count_wall.cpp, which finds the effect
    // by that same text.
    if (!hasSolidBox(p) || !p.getComponent<cf::RigidBody>() || !p.findChild("Crash Effect")) {
      ctx.fail("the piece '" + p.path() +
               "' needs a solid BoxCollider, a RigidBody and a child \"Crash Effect\"");
    }
  }
}

}  // namespace

void registerAnimator(cf::ComponentRegistry& r) {
  r.add<cf::Animator>("Animator")
      .custom("motions", [](cf::Animator& a, const DataValue& v, LoadContext& ctx) {
        if (!v.isArray()) ctx.fail("expected a list of motions");
        // Motions are appended in list order, and the index goes into the path: the second motion
        // reports its errors under "[1]".
        for (std::size_t i = 0; i < v.asArray().size(); ++i)
          a.motions.push_back(readMotion(v.asArray()[i], at(ctx, "[" + std::to_string(i) + "]")));
      });
}

// Only the settings are open to the scene. The running state, such as currentWeight and isCrash,
// stays out because countWallSetting overwrites it whenever the wall is enabled.
void registerCountWall(cf::ComponentRegistry& r) {
  r.add<CountWall>("CountWall")
      .field("targetWeight", &CountWall::targetWeight)
      .field("isFixed", &CountWall::isFixed)
      .field("pieceScales", &CountWall::pieceScales)
      .validate(checkCountWall);
  // The mark has no validator of its own; what a piece needs is checked from the wall above it.
  r.add<CountWallPiece>("CountWallPiece").field("wide", &CountWallPiece::wide);
}

void registerMovingObstacle(cf::ComponentRegistry& r) {
  using Movement = MovingObstacle::Movement;
  r.add<MovingObstacle>("MovingObstacle")
      .enumField<Movement>("movement", &MovingObstacle::movement,
                           {{"Swing", Movement::Swing},
                            {"Turn", Movement::Turn},
                            {"Slide", Movement::Slide},
                            {"Steps", Movement::Steps}})
      .field("duration", &MovingObstacle::duration)
      .field("towardsRight", &MovingObstacle::towardsRight)
      .enumField<cf::Ease>("ease", &MovingObstacle::ease, cf::easeNames())
      .field("reachCentre", &MovingObstacle::reachCentre)
      .field("reachScale", &MovingObstacle::reachScale)
      .validate([](MovingObstacle& m, LoadContext& ctx) {
        if (!hasTriggerBox(m.object()))
          ctx.fail("a moving obstacle needs a trigger BoxCollider on its object");
        // Steps is the one movement that may have a duration of 0 or less; Swing, Turn and Slide
        // are refused with it.
        if (m.duration <= 0 && m.movement != MovingObstacle::Movement::Steps) {
          ctx.field = "duration";
          ctx.fail("expected a number of seconds above 0");
        }
      });
}

void registerWindZone(cf::ComponentRegistry& r) {
  r.add<WindZone>("WindZone")
      .field("blades", &WindZone::blades)
      .validate([](WindZone& w, LoadContext& ctx) {
        if (!hasTriggerBox(w.object()))
          ctx.fail("a wind zone needs a trigger BoxCollider on its object");
      });
}

void registerRelayCup(cf::ComponentRegistry& r) {
  r.add<RelayCup>("RelayCup")
      .field("pool", &RelayCup::pool)
      .field("colours", &RelayCup::colours)
      .field("collectingLook", &RelayCup::collectingLook)
      .field("mergeLook", &RelayCup::mergeLook)
      .field("pourLook", &RelayCup::pourLook)
      .field("fullIndicator", &RelayCup::fullIndicator)
      .field("fullEffect", &RelayCup::fullEffect)
      .validate([](RelayCup& c, LoadContext& ctx) {
        // Only the pool and the colour switch are demanded; the looks, the full indicator and the
        // full effect may stay unset as far as this check goes.
        if (!c.pool) at(ctx, ".pool").fail("a relay cup needs the ball pool");
        if (!c.colours) at(ctx, ".colours").fail("a relay cup needs the colour switch");
        if (!hasTriggerBox(c.object()))
          ctx.fail("a relay cup needs a trigger BoxCollider on its object (the catch volume)");
        if (!c.object().getComponent<cf::SidewaysDrag>() ||
            !c.object().getComponent<cf::FingerGesture>())
          ctx.fail("a relay cup needs a SidewaysDrag and a FingerGesture on its object");
      });
}

}  // namespace cupfall
