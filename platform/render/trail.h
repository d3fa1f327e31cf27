#pragma once
// A trail: a fading ribbon behind a moving object, drawn facing the camera.
//
// The points are recorded by TrailSystem in the late-update phase, once per frame, from the
// object's world position. Without a TrailSystem in the world (headless runs) no history is
// kept and trails cost nothing.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/render_slot.h"

namespace cf {

struct TrailPoint {
  Vec3 position;
  double time = 0;  // game seconds when recorded
};

class Trail : public ComponentOf<Trail> {
 public:
  ~Trail() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Seconds a point lives (game time): the length of the trail in time.
  float time = 0.25f;
  float startWidth = 0.25f;  // world units at the object
  float endWidth = 0;        // world units at the tail
  /// A new point is kept once the object moved this far (world units) from the last one.
  float minVertexDistance = 0.08f;
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  /// Usually an unlit, alpha-blended material; "_Color" multiplies the vertex colours.
  MaterialRef material;
  /// While false no points are added; the existing ones still fade.
  bool emitting = true;
  /// The history keeps at most this many points; older ones are dropped first.
  int maxPoints = 48;

  /// Forgets every point (a pooled object that jumps should not streak across the screen).
  void clear();
  /// Adds the object's position at game time `now` and drops expired points.
  void record(Vec3 position, double now);
  /// Drops points older than `time` at game time `now`.
  void expire(double now);
  /// The recorded points, oldest first; the object's current position is not included.
  std::vector<TrailPoint> points() const;
  int pointCount() const { return count_; }
  /// The point `i` places from the oldest (0 <= i < pointCount()).
  const TrailPoint& point(int i) const;

 private:
  friend class RenderScene;
  friend class TrailSystem;
  /// Nothing to record or drop at game time `now`: the object has not moved since the last
  /// record and either no point is left, or that record ran under the same settings and no
  /// point expires yet.
  bool idle(std::uint64_t transformVersion, double now) const {
    if (transformVersion != seenVersion_ || !hasLast_) return false;
    if (count_ == 0) return true;
    return emitting && recordedEmitting_ &&
           static_cast<int>(ring_.size()) == std::max(maxPoints, 2) &&
           now - oldestTime_ <= static_cast<double>(time);
  }
  /// The oldest point's time is kept here, so that a frame with nothing to drop reads no point.
  void keepOldestTime() {
    oldestTime_ = count_ > 0 ? ring_[static_cast<std::size_t>(head_)].time : 0;
  }
  RenderSlot slot_;
  // A ring buffer: no allocation per frame once the history is full.
  std::vector<TrailPoint> ring_;
  int head_ = 0;  // index of the oldest point
  int count_ = 0;
  Vec3 last_{};
  bool hasLast_ = false;
  std::uint64_t seenVersion_ = 0;  // the object's transform version at the last record
  double oldestTime_ = 0;          // of the point at head_, while there is one
  bool recordedEmitting_ = false;  // `emitting` at the last record
};

/// Records the trails of the world once per frame (late update).
class TrailSystem : public WorldSystem {
 public:
  explicit TrailSystem(World& world) : world_(world) {}
  int systemOrder() const override { return 50; }  // after camera moves in late update
  void lateUpdate() override;

 private:
  static void fetchTrail(const Trail& t);
  static void fetchPoints(const Trail& t);
  World& world_;
};

}  // namespace cf
