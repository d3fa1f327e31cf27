/*
 * Animates properties over time. The functions at the end each fill in a core that knows how to
 * read and write one property, and add it to the world's manager, which shares it with the
 * returned handle. Each tick advances the unfinished cores: once the delay is over a core captures
 * its start value, then applies eased progress until its loops are done. Killing or completing
 * only sets the finished flag; the next tick drops the core from the list, so both can happen
 * inside callbacks during a pass.
 */
#include "platform/core/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace cf {

// ---------------------------------------------------------------- handle

Tween& Tween::setEase(Ease curve) {
  if (core_) core_->curve = curve;
  return *this;
}
Tween& Tween::setLoops(int count, LoopType type) {
  if (core_) {
    // Any negative count becomes -1, which never ends by itself; 0 is raised to one loop.
    core_->loops = count < 0 ? -1 : std::max(count, 1);
    core_->loopType = type;
  }
  return *this;
}
Tween& Tween::setDelay(float seconds) {
  if (core_) core_->delay = std::max(seconds, 0.0f);
  return *this;
}
Tween& Tween::setRealtime(bool realtime) {
  if (core_) core_->realtime = realtime;
  return *this;
}
Tween& Tween::setBlendable(bool blendable) {
  if (core_) core_->blendable = blendable;
  return *this;
}
Tween& Tween::onStart(std::function<void()> callback) {
  // Read only once, at the moment the tween starts, so setting it later has no effect.
  if (core_) core_->startCallback = std::move(callback);
  return *this;
}
Tween& Tween::onComplete(std::function<void()> callback) {
  if (core_) core_->completeCallback = std::move(callback);
  return *this;
}

void Tween::kill(bool complete) {
  if (!core_ || core_->finished) return;
  if (complete) {
    // A tween killed before its delay ran out has no start value yet, and the end value of an
    // Incremental or blendable tween depends on it. The start callback is not run here.
    if (!core_->started) {
      core_->started = true;
      core_->capture();
    }
    completeTween(*core_);
  } else {
    core_->finished = true;
  }
}

bool Tween::active() const {
  return core_ && !core_->finished;
}

// ---------------------------------------------------------------- manager

Tween TweenManager::add(std::shared_ptr<TweenCore> core) {
  tweens_.push_back(core);
  return Tween(std::move(core));
}

// The end value depends on the last loop. Yoyo with 2 loops ends back at progress 0, with 3 loops
// at 1; Incremental with 3 loops applies progress 1 in loop 2, three times the change. An endless
// tween is completed as if it had one loop. The ease curve is bypassed, so the end is exact.
void completeTween(TweenCore& t) {
  int last = std::max(t.loops, 1) - 1;
  bool backwards = t.loopType == LoopType::Yoyo && last % 2 == 1;
  t.apply(backwards ? 0.0f : 1.0f, t.loopType == LoopType::Incremental ? last : 0);
  // Set before the callback, so that a kill from inside it returns at once and completion cannot
  // run twice.
  t.finished = true;
  if (t.completeCallback) {
    auto callback = t.completeCallback;  // the callback may start a tween that replaces it
    callback();
  }
}

void TweenManager::advance(TweenCore& t, double delta) {
  t.elapsed += delta;
  // The small tolerance keeps rounding in the summed frame times from holding the start back by a
  // whole frame. It can leave elapsed just under the delay, hence the clamp to 0 below.
  if (t.elapsed + 1e-9 < t.delay) return;
  if (!t.started) {
    t.started = true;
    t.capture();
    if (t.startCallback) t.startCallback();
    if (t.finished) return;  // killed by its own start callback
  }
  double time = std::max(0.0, t.elapsed - t.delay);
  double d = t.duration;
  // A duration of 0 completes at once, even with endless loops, which also keeps the divisions
  // below from dividing by zero. With a duration of 0.5 and 3 loops the end comes at 1.5 seconds;
  // a long frame may jump straight there.
  if (d <= 0 || (t.loops > 0 && time + 1e-7 >= d * t.loops)) {
    completeTween(t);
    return;
  }
  // For example, time 1.25 with duration 0.5 gives loop 2 and local 0.5.
  int loop = static_cast<int>(std::floor(time / d));
  float local = static_cast<float>((time - loop * d) / d);
  switch (t.loopType) {
    case LoopType::Restart:
      t.apply(ease(t.curve, local), 0);
      break;
    case LoopType::Yoyo:
      // Odd loops run the same curve backwards: a quarter into loop 1 gives the eased value of
      // 0.75.
      t.apply(ease(t.curve, loop % 2 == 1 ? 1 - local : local), 0);
      break;
    case LoopType::Incremental:
      t.apply(ease(t.curve, local), loop);
      break;
  }
}

void TweenManager::tick(float gameDelta, float realDelta) {
  const std::size_t count = tweens_.size();  // tweens made during the pass wait for the next
  for (std::size_t i = 0; i < count; ++i) {
    // A copy, not a reference: a callback may add tweens and reallocate the vector while this one
    // is still running.
    std::shared_ptr<TweenCore> t = tweens_[i];
    if (t->finished) continue;
    // A tween's clock starts at its first pass: it takes its start value in the frame it was
    // made and has lived through none of that frame's time.
    double delta = t->seen ? (t->realtime ? realDelta : gameDelta) : 0.0;
    t->seen = true;
    advance(*t, delta);
  }
  // Erased only after the pass, so the indices above stay valid.
  std::erase_if(tweens_, [](const auto& t) { return t->finished; });
}

void TweenManager::killTarget(const SceneObject& target, bool complete) {
  // The size is read again each round because a completion callback may append tweens.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    auto t = tweens_[i];
    if (t->target == &target && !t->finished) Tween(t).kill(complete);
  }
}

// ---------------------------------------------------------------- value tweens

namespace {

template <class T>
T mix(const T& a, const T& b, float s) {
  return a + (b - a) * s;
}

// Moves a value along the straight line from its captured start. From 2 to 5, loop 2 at progress
// 0.5 gives 2 + 3 * 2.5 = 9.5; only Incremental passes a loop above 0.
template <class T>
struct ValueTween : TweenCore {
  Accessor<T> property;
  T from{}, to{}, lastValue{};

  void capture() override {
    from = property.get();
    lastValue = from;
  }
  void apply(float progress, int loop) override {
    T change = to - from;
    T value = from + change * (static_cast<float>(loop) + progress);
    if (blendable) {
      // Add only this tween's step, so that other tweens' changes are kept.
      property.set(property.get() + (value - lastValue));
    } else {
      property.set(value);
    }
    // Kept in both modes, so blending always adds just the latest step: if the last value was 14,
    // the new one is 16 and the property stands at 17, it becomes 19.
    lastValue = value;
  }
};

template <class T>
Tween makeValueTween(World& world, SceneObject* target, Accessor<T> property, T to,
                     float duration) {
  auto core = std::make_shared<ValueTween<T>>();
  // Used only to find the tween in killTarget; with a null target no such call reaches it.
  core->target = target;
  core->property = std::move(property);
  core->to = to;
  core->duration = duration;
  return world.tweens().add(core);
}

struct JumpTween : TweenCore {
  Accessor<Vec2> property;
  Vec2 from{}, to{};
  float height = 0;
  int jumps = 1;
  void capture() override { from = property.get(); }
  void apply(float progress, int loop) override {
    Vec2 base = from + (to - from) * (static_cast<float>(loop) + progress);
    float hops = progress * static_cast<float>(jumps);
    float within = hops - std::floor(hops);
    // Progress of 1 or more stays on the base line; an eased value past 1 would otherwise begin
    // another hop.
    if (progress >= 1) within = 0;
    // Each hop is a parabola that peaks at `height` halfway.
    base.y += height * 4 * within * (1 - within);
    property.set(base);
  }
};

struct RotateTween : TweenCore {
  SceneObject* object = nullptr;
  bool local = false;
  RotateMode mode = RotateMode::Shortest;
  Vec3 toEuler{};
  Quat fromQ{}, toQ{};
  Vec3 fromEuler{};

  Quat read() const { return local ? object->localRotation() : object->rotation(); }
  void write(Quat q) const {
    if (local) {
      object->setLocalRotation(q);
    } else {
      object->setRotation(q);
    }
  }
  void capture() override {
    fromQ = read();
    toQ = Quat::euler(toEuler);
    fromEuler = fromQ.eulerAngles();
  }
  void apply(float progress, int loop) override {
    float s = static_cast<float>(loop) + progress;
    // Interpolating the angles themselves allows long turns: from z 0 to z 360, halfway is 180,
    // whereas the shortest arc between those two rotations is no turn at all.
    if (mode == RotateMode::Given) {
      write(Quat::euler(fromEuler + (toEuler - fromEuler) * s));
    } else if (s <= 1.0f) {
      write(slerp(fromQ, toQ, s));
    } else {
      // Incremental loops go on turning by the same arc, about the same axis.
      write(turnedBy(toQ * fromQ.inverse(), s) * fromQ);
    }
  }

  /// The turn `q` taken `times` times, along its shortest arc.
  static Quat turnedBy(Quat q, float times) {
    // q and -q are the same rotation; a non-negative w picks the form that turns at most 180
    // degrees, so a turn of 270 becomes 90 the other way.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    // Rounding can push w just above 1, where acos has no result.
    float half = portable::acos(std::min(q.w, 1.0f));
    // With almost no turn, x, y and z are near zero and give no usable axis.
    if (half < 1e-6f) return {};
    return Quat::angleAxis(2 * half * kRadToDeg * times, {q.x, q.y, q.z});
  }
};

struct RotateByTween : TweenCore {
  SceneObject* object = nullptr;
  float degrees = 0;
  Vec3 axis{0, 0, 1};
  Quat from{};
  void capture() override { from = object->localRotation(); }
  void apply(float progress, int loop) override {
    float s = static_cast<float>(loop) + progress;
    // Rebuilt from the captured rotation each time, so no error builds up. The angle is scaled
    // before it becomes a quaternion, so 720 degrees really makes two turns, and 90 degrees in
    // loop 1 at progress 0.5 gives 135.
    object->setLocalRotation(from * Quat::angleAxis(degrees * s, axis));
  }
};

}  // namespace

Tween tweenFloat(World& world, SceneObject* target, Accessor<float> property, float to,
                 float duration) {
  return makeValueTween(world, target, std::move(property), to, duration);
}
Tween tweenVec2(World& world, SceneObject* target, Accessor<Vec2> property, Vec2 to,
                float duration) {
  return makeValueTween(world, target, std::move(property), to, duration);
}
Tween tweenVec3(World& world, SceneObject* target, Accessor<Vec3> property, Vec3 to,
                float duration) {
  return makeValueTween(world, target, std::move(property), to, duration);
}
Tween tweenColor(World& world, SceneObject* target, Accessor<Color> property, Color to,
                 float duration) {
  return makeValueTween(world, target, std::move(property), to, duration);
}

Tween jumpVec2(World& world, SceneObject* target, Accessor<Vec2> property, Vec2 to, float height,
               int jumps, float duration) {
  auto core = std::make_shared<JumpTween>();
  core->target = target;
  core->property = std::move(property);
  core->to = to;
  core->height = height;
  core->jumps = std::max(jumps, 1);
  core->duration = duration;
  return world.tweens().add(core);
}

Tween moveTo(SceneObject& o, Vec3 to, float duration) {
  // The accessors hold the object by reference, so the tween must be finished before the object is
  // freed; passing it as target lets killTarget do that.
  return tweenVec3(o.world(), &o,
                   {[&o] { return o.position(); }, [&o](const Vec3& v) { o.setPosition(v); }}, to,
                   duration);
}

Tween moveLocalTo(SceneObject& o, Vec3 to, float duration) {
  return tweenVec3(
      o.world(), &o,
      {[&o] { return o.localPosition(); }, [&o](const Vec3& v) { o.setLocalPosition(v); }}, to,
      duration);
}

Tween moveYTo(SceneObject& o, float y, float duration) {
  return tweenFloat(o.world(), &o,
                    {[&o] { return o.position().y; },
                     [&o](const float& v) {
                       // The position is read afresh on each write, so x and z changes made
                       // elsewhere meanwhile are kept.
                       Vec3 p = o.position();
                       p.y = v;
                       o.setPosition(p);
                     }},
                    y, duration);
}

Tween moveLocalYTo(SceneObject& o, float y, float duration) {
  return tweenFloat(o.world(), &o,
                    {[&o] { return o.localPosition().y; },
                     [&o](const float& v) {
                       Vec3 p = o.localPosition();
                       p.y = v;
                       o.setLocalPosition(p);
                     }},
                    y, duration);
}

static Tween makeRotate(SceneObject& o, Vec3 euler, float duration, RotateMode mode, bool local) {
  auto core = std::make_shared<RotateTween>();
  core->target = &o;
  core->object = &o;
  core->local = local;
  core->mode = mode;
  core->toEuler = euler;
  core->duration = duration;
  return o.world().tweens().add(core);
}

Tween rotateTo(SceneObject& o, Vec3 euler, float duration, RotateMode mode) {
  return makeRotate(o, euler, duration, mode, false);
}

Tween rotateLocalTo(SceneObject& o, Vec3 euler, float duration, RotateMode mode) {
  return makeRotate(o, euler, duration, mode, true);
}

Tween rotateBy(SceneObject& o, float degrees, Vec3 axis, float duration) {
  auto core = std::make_shared<RotateByTween>();
  core->target = &o;
  core->object = &o;
  core->degrees = degrees;
  core->axis = axis;
  core->duration = duration;
  return o.world().tweens().add(core);
}

Tween scaleTo(SceneObject& o, Vec3 to, float duration) {
  return tweenVec3(o.world(), &o,
                   {[&o] { return o.localScale(); }, [&o](const Vec3& v) { o.setLocalScale(v); }},
                   to, duration);
}

Tween scaleTo(SceneObject& o, float to, float duration) {
  return scaleTo(o, Vec3{to, to, to}, duration);
}

Tween scaleAxisTo(SceneObject& o, int axis, float to, float duration) {
  // Returns a reference into the caller's own copy of the scale, which is why the setter must
  // write that copy back. Any axis other than 0 or 1 means z. The accessors capture this lambda by
  // value, as they outlive this function.
  auto component = [axis](Vec3& v) -> float& { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  return tweenFloat(o.world(), &o,
                    {[&o, component] {
                       Vec3 s = o.localScale();
                       return component(s);
                     },
                     [&o, component](const float& v) {
                       Vec3 s = o.localScale();
                       component(s) = v;
                       o.setLocalScale(s);
                     }},
                    to, duration);
}

}  // namespace cf
