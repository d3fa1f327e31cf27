/*
 * Turns named float parameters into local poses of child objects. Setting a parameter only stores
 * its number; apply() later walks the motions, asks share() how far along each one is, and writes
 * the blended channels to the children found by path. Motions run in list order, so when two drive
 * the same channel of one child, the later one decides the pose.
 */
#include "platform/render/animator.h"

#include <algorithm>

#include "platform/core/scene_object.h"

namespace cf {

void Animator::setFloat(std::string_view name, float value) {
  for (auto& [n, v] : parameters_) {
    if (n == name) {
      v = value;
      return;
    }
  }
  parameters_.emplace_back(std::string(name), value);
}

float Animator::getFloat(std::string_view name) const {
  for (const auto& [n, v] : parameters_) {
    if (n == name) return v;
  }
  return 0;
}

float Animator::share(const FloatMotion& motion) const {
  float span = motion.toValue - motion.fromValue;
  // Equal ends leave no range to divide by, so the motion acts as a switch: with both at 2, a
  // parameter of 1.9 gives 0 and 2 gives 1.
  if (span == 0) return getFloat(motion.parameter) >= motion.toValue ? 1.0f : 0.0f;
  // The range may run downwards: from 10 to 0, a parameter of 4 gives (4 - 10) / -10 = 0.6.
  return std::clamp((getFloat(motion.parameter) - motion.fromValue) / span, 0.0f, 1.0f);
}

KeyedPose interpolatePose(const KeyedPose& rest, const KeyedPose& full, float t) {
  KeyedPose p;
  p.position = lerp(rest.position, full.position, t);
  p.scale = lerp(rest.scale, full.scale, t);
  // Blending goes through quaternions because plain angles would take 350 to 10 degrees the long
  // way, through 180.
  p.eulerAngles =
      slerp(Quat::euler(rest.eulerAngles), Quat::euler(full.eulerAngles), t).eulerAngles();
  return p;
}

void Animator::apply() {
  SceneObject& root = object();
  for (const FloatMotion& motion : motions) {
    const float t = share(motion);
    for (const PoseTrack& track : motion.tracks) {
      // Looked up each time: children may be replaced or destroyed between frames.
      SceneObject* child = root.findPath(track.child);
      // A path that finds nothing skips this track only; the motion's other tracks still apply.
      if (!child) continue;
      // Unchanged poses are not written: a write counts as a move for the physics layer.
      if (track.channels & kPosePosition) {
        Vec3 p = lerp(track.rest.position, track.full.position, t);
        if (!(child->localPosition() == p)) child->setLocalPosition(p);
      }
      if (track.channels & kPoseRotation) {
        Quat r = slerp(Quat::euler(track.rest.eulerAngles), Quat::euler(track.full.eulerAngles), t);
        if (!(child->localRotation() == r)) child->setLocalRotation(r);
      }
      if (track.channels & kPoseScale) {
        Vec3 s = lerp(track.rest.scale, track.full.scale, t);
        if (!(child->localScale() == s)) child->setLocalScale(s);
      }
    }
  }
}

}  // namespace cf
