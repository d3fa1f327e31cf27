#include "platform/render/trail.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/render/render_scene.h"

namespace cf {

void Trail::clear() {
  head_ = 0;
  count_ = 0;
  hasLast_ = false;
  keepOldestTime();
}

const TrailPoint& Trail::point(int i) const {
  return ring_[static_cast<std::size_t>((head_ + i) % static_cast<int>(ring_.size()))];
}

std::vector<TrailPoint> Trail::points() const {
  std::vector<TrailPoint> out;
  out.reserve(static_cast<std::size_t>(count_));
  for (int i = 0; i < count_; ++i)
    out.push_back(point(i));
  return out;
}

void Trail::expire(double now) {
  const int size = static_cast<int>(ring_.size());
  while (count_ > 0 && now - oldestTime_ > static_cast<double>(time)) {
    if (++head_ == size) head_ = 0;  // no division: this runs for every ball every frame
    --count_;
    keepOldestTime();
  }
}

void Trail::record(Vec3 position, double now) {
  expire(now);
  recordedEmitting_ = emitting;
  if (!emitting) return;
  const int capacity = std::max(maxPoints, 2);
  if (static_cast<int>(ring_.size()) != capacity) {
    // The capacity changed (or this is the first point): keep the newest points.
    std::vector<TrailPoint> kept = points();
    if (static_cast<int>(kept.size()) > capacity) kept.erase(kept.begin(), kept.end() - capacity);
    ring_.assign(static_cast<std::size_t>(capacity), {});
    std::copy(kept.begin(), kept.end(), ring_.begin());
    head_ = 0;
    count_ = static_cast<int>(kept.size());
    keepOldestTime();
  }
  // Measured from the last point kept, even once it expired: an object at rest leaves no
  // trail at all.
  if (hasLast_ && (position - last_).length() < minVertexDistance) return;
  last_ = position;
  hasLast_ = true;
  if (count_ == capacity) {
    if (++head_ == capacity) head_ = 0;
    --count_;
  }
  int tail = head_ + count_;
  if (tail >= capacity) tail -= capacity;
  ring_[static_cast<std::size_t>(tail)] = {position, now};
  ++count_;
  keepOldestTime();
}

namespace {

// Thousands of trails, each in memory of its own, are read once a frame: the loop asks for
// what it reads a few trails ahead, so that it waits for memory once rather than per trail.
constexpr std::size_t kFetchTrailAhead = 16;
constexpr std::size_t kFetchPointsAhead = 8;

void fetch(const void* at) {
  __builtin_prefetch(at);
}

template <class T>
void fetchWhole(const T& t) {
  const char* bytes = reinterpret_cast<const char*>(&t);
  for (std::size_t b = 0; b < sizeof(T); b += 64)
    fetch(bytes + b);
}

}  // namespace

void TrailSystem::fetchTrail(const Trail& t) {
  fetchWhole(t);
}

// The times of the oldest point and of the one after it (which becomes the oldest when the
// first expires), and the place of the next point; a point may straddle two cache lines.
void TrailSystem::fetchPoints(const Trail& t) {
  fetchWhole(t.object());
  if (t.count_ == 0) return;
  const std::size_t size = t.ring_.size();
  const auto wrap = [size](std::size_t i) { return i >= size ? i - size : i; };
  const auto head = static_cast<std::size_t>(t.head_);
  const TrailPoint& next = t.ring_[wrap(head + static_cast<std::size_t>(t.count_))];
  fetch(&t.ring_[head].time);
  fetch(&t.ring_[wrap(head + 1)].time);
  fetch(&next.position);
  fetch(&next.time);
}

// Balls at rest cost nothing once their points are gone, or until the next one expires; pooled
// balls are not in the list at all. Balls mostly share a parent, whose transform is worked
// out once per run of them.
void TrailSystem::lateUpdate() {
  RenderScene& scene = RenderScene::of(world_);
  const double now = world_.time().time;
  const SceneObject* parent = nullptr;
  std::uint64_t parentVersion = 0;
  Mat4 toWorld;
  const std::vector<Trail*>& trails = scene.trails();
  for (std::size_t i = 0; i < trails.size(); ++i) {
    if (i + kFetchTrailAhead < trails.size()) fetchTrail(*trails[i + kFetchTrailAhead]);
    if (i + kFetchPointsAhead < trails.size()) fetchPoints(*trails[i + kFetchPointsAhead]);
    Trail* t = trails[i];
    const SceneObject& o = t->object();
    const std::uint64_t version = o.transformVersion();
    if (t->idle(version, now)) continue;
    t->seenVersion_ = version;
    const SceneObject* p = o.parent();
    if (!p) {
      t->record(o.localPosition(), now);
      continue;
    }
    if (p != parent || p->transformVersion() != parentVersion) {
      parent = p;
      parentVersion = p->transformVersion();
      toWorld = p->localToWorld();
    }
    t->record(toWorld.transformPoint(o.localPosition()), now);
  }
}

}  // namespace cf
