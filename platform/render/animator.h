#pragma once
// An animator: named float parameters that pose child objects between two keyed poses.
//
// Each motion maps one parameter onto [0, 1] between `fromValue` and `toValue` (clamped) and
// puts every tracked child at that share between its `rest` and `full` pose. While the animator
// is live it sets the poses every frame (and at once when enabled), so it overrides other
// changes to the channels it drives; disabled, it leaves the children where they are.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cf {

/// A local pose; which parts are applied is up to the track's channels.
struct KeyedPose {
  Vec3 position{};
  Vec3 eulerAngles{};  // degrees
  Vec3 scale{1, 1, 1};
};

enum PoseChannel : unsigned { kPosePosition = 1, kPoseRotation = 2, kPoseScale = 4 };

struct PoseTrack {
  /// Path of child names below the animator's object, separated by '/'.
  std::string child;
  KeyedPose rest;  // at share 0
  KeyedPose full;  // at share 1
  unsigned channels = kPosePosition | kPoseRotation;
};

struct FloatMotion {
  std::string parameter;
  float fromValue = 0;
  float toValue = 1;
  std::vector<PoseTrack> tracks;
};

class Animator : public ComponentOf<Animator> {
 public:
  void OnEnable() override { apply(); }
  void OnUpdate() override { apply(); }

  /// Sets a float parameter (created on first use); the pose follows on the next apply.
  void setFloat(std::string_view name, float value);
  /// The parameter's value, 0 when never set.
  float getFloat(std::string_view name) const;
  /// Poses the tracked children from the current parameters now.
  void apply();
  /// The share (0..1) a motion is at for the current parameters.
  float share(const FloatMotion& motion) const;

  std::vector<FloatMotion> motions;

 private:
  std::vector<std::pair<std::string, float>> parameters_;
};

/// The pose at share `t` between two keys: positions and scales linearly, rotations along the
/// shortest arc.
KeyedPose interpolatePose(const KeyedPose& rest, const KeyedPose& full, float t);

}  // namespace cf
