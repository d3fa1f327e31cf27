#pragma once
// A trail: a fading ribbon behind a moving object, drawn facing the camera.
//
// The points are recorded by TrailSystem in the late-update phase, once per frame, from the
// object's world position. Without a TrailSystem in the world (headless runs) no history is
// kept and trails cost nothing.
//
// Points fade by time without being touched: a point is shown while it is no older than `time`
// at the world's game time, and its slot is reused once the history is full. So a frame costs
// a moving trail one write, and a trail whose object did not move a look at it and its object.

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

// The per-frame pass reads only the fields up to the history's state, which with the
// component's own fill the trail's first two cache lines; the look below them is read when
// the trail is drawn.
class alignas(64) Trail : public ComponentOf<Trail> {
 public:
  ~Trail() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Seconds a point lives (game time): the length of the trail in time.
  float time = 0.25f;
  /// A new point is kept once the object moved this far (world units) from the last one.
  float minVertexDistance = 0.08f;
  /// While false no points are added; the existing ones still fade.
  bool emitting = true;
  /// The history keeps at most this many points; older ones are dropped first.
  int maxPoints = 48;

 private:
  std::uint64_t seenVersion_ = 0;  // the object's transform version at the last record
  // A ring buffer: no allocation per frame once the history is made.
  std::vector<TrailPoint> ring_;
  int head_ = 0;  // index of the oldest point kept, shown or faded
  int count_ = 0;
  Vec3 last_{};
  bool hasLast_ = false;

 public:
  float startWidth = 0.25f;  // world units at the object
  float endWidth = 0;        // world units at the tail
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  /// Usually an unlit, alpha-blended material; "_Color" multiplies the vertex colours.
  MaterialRef material;

  /// Forgets every point (a pooled object that jumps should not streak across the screen).
  void clear();
  /// Adds the object's position at game time `now` (the world's), unless it lies closer than
  /// `minVertexDistance` to the last point kept.
  void record(Vec3 position, double now);
  /// The points shown, oldest first; the object's current position is not included.
  std::vector<TrailPoint> points() const;
  /// The points no older than `time` at the world's game time.
  int pointCount() const;
  /// The shown point `i` places from the oldest (0 <= i < pointCount()).
  const TrailPoint& point(int i) const;

 private:
  friend class RenderScene;
  friend class TrailSystem;
  /// Nothing to record: the object has not moved since the last record, which ran under the
  /// same capacity.
  bool idle(std::uint64_t transformVersion) const {
    return transformVersion == seenVersion_ && hasLast_ &&
           static_cast<int>(ring_.size()) == std::max(maxPoints, 2);
  }
  /// The point `i` places from the oldest kept, shown or faded.
  const TrailPoint& kept(int i) const;
  /// How many of the oldest points kept have faded at the world's game time; worked out once
  /// per game time and `time`.
  int fadedCount() const;
  /// Makes the ring hold `capacity` points, keeping the newest shown.
  void resize(int capacity);

  RenderSlot slot_;
  mutable double fadedAt_ = -1;  // the game time fadedCount_ was worked out at
  mutable float fadedTime_ = 0;  // and the `time` it was worked out with
  mutable int fadedCount_ = 0;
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
