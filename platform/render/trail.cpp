#include "platform/render/trail.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/render/render_scene.h"

namespace cf {

void Trail::clear() {
  head_ = 0;
  count_ = 0;
  hasLast_ = false;
  fadedAt_ = -1;
}

void Trail::record(Vec3 position, double now) {
  if (!emitting) return;
  const int capacity = std::max(maxPoints, 2);
  if (static_cast<int>(ring_.size()) != capacity) resize(capacity);
  // Measured from the last point kept, even once it faded: an object at rest leaves no trail
  // at all.
  if (hasLast_ && (position - last_).length() < minVertexDistance) return;
  last_ = position;
  hasLast_ = true;
  if (count_ == capacity) {
    if (++head_ == capacity) head_ = 0;  // no division: this runs for every ball every frame
    --count_;
  }
  int tail = head_ + count_;
  if (tail >= capacity) tail -= capacity;
  ring_[static_cast<std::size_t>(tail)] = {position, now};
  ++count_;
  fadedAt_ = -1;
}

void Trail::resize(int capacity) {
  std::vector<TrailPoint> shown = points();
  if (static_cast<int>(shown.size()) > capacity) shown.erase(shown.begin(), shown.end() - capacity);
  ring_.assign(static_cast<std::size_t>(capacity), {});
  std::copy(shown.begin(), shown.end(), ring_.begin());
  head_ = 0;
  count_ = static_cast<int>(shown.size());
  fadedAt_ = -1;
}

const TrailPoint& Trail::kept(int i) const {
  int at = head_ + i;
  const int size = static_cast<int>(ring_.size());
  if (at >= size) at -= size;
  return ring_[static_cast<std::size_t>(at)];
}

// Points are kept in the order of their times, so the faded ones are the oldest.
int Trail::fadedCount() const {
  const double now = object().world().time().time;
  if (now != fadedAt_ || time != fadedTime_) {
    int faded = 0;
    while (faded < count_ && now - kept(faded).time > static_cast<double>(time))
      ++faded;
    fadedAt_ = now;
    fadedTime_ = time;
    fadedCount_ = faded;
  }
  return fadedCount_;
}

int Trail::pointCount() const {
  return count_ - fadedCount();
}

const TrailPoint& Trail::point(int i) const {
  return kept(fadedCount() + i);
}

std::vector<TrailPoint> Trail::points() const {
  std::vector<TrailPoint> out;
  const int faded = fadedCount();
  out.reserve(static_cast<std::size_t>(count_ - faded));
  for (int i = faded; i < count_; ++i)
    out.push_back(kept(i));
  return out;
}

namespace {

// Thousands of trails, each in memory of its own, are read once a frame: the loop asks for
// what it reads a few trails ahead, so that it waits for memory once rather than per trail.
constexpr std::size_t kFetchTrailAhead = 32;
constexpr std::size_t kFetchPointsAhead = 16;

void fetch(const void* at) {
  __builtin_prefetch(at);
}

void fetchToWrite(const void* at) {
  __builtin_prefetch(at, 1);
}

}  // namespace

// The fields the pass reads fill the trail's first two cache lines (trail.h).
void TrailSystem::fetchTrail(const Trail& t) {
  const char* bytes = reinterpret_cast<const char*>(&t);
  fetch(bytes);
  fetch(bytes + 64);
}

// The object's transform, in its first cache line, and the slot of the next point, which may
// straddle two cache lines.
void TrailSystem::fetchPoints(const Trail& t) {
  fetch(&t.object());
  if (t.ring_.empty()) return;
  int tail = t.head_ + t.count_;
  const int size = static_cast<int>(t.ring_.size());
  if (tail >= size) tail -= size;
  const TrailPoint& next = t.ring_[static_cast<std::size_t>(tail)];
  fetchToWrite(&next.position);
  fetchToWrite(&next.time);
}

// Balls at rest cost a look at the trail and its object; pooled balls are not in the list at
// all. Balls mostly share a parent, whose transform is worked out once per run of them.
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
    if (t->idle(version)) continue;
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
