#pragma once
// Tweens: the animation of one property of one object towards a target value.
//
//   moveYTo(cup, cup.position().y - 5, 1.0f).setEase(Ease::OutBounce).onComplete([&] { ... });
//
// A tween takes its start value when it starts (after its delay), advances on game time (or
// real time with setRealtime), and ends after `duration` × loops. Loops: Restart plays each
// loop from the start value, Yoyo plays every second loop backwards, Incremental moves start
// and target on by the whole change each loop; a loop count of -1 never ends. Killing a tween
// leaves the property where it stands. Tweens made during the tween pass start in the next one.
// Tweens of an object are killed when the object is destroyed; they keep running while it is
// inactive.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/easing.h"
#include "platform/core/math.h"

namespace cf {

class World;
class SceneObject;

enum class LoopType { Restart, Yoyo, Incremental };

/// How a rotation tween reaches its target Euler angles.
enum class RotateMode {
  Shortest,  // along the shortest arc between the two rotations
  Given,     // through the Euler angles as given: from upright, (0, 0, -180) turns 180° clockwise
};

struct TweenCore;

/// A handle to a running tween; copies refer to the same tween; empty handles are harmless.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenCore> core) : core_(std::move(core)) {}

  Tween& setEase(Ease curve);
  /// `count` loops in all; -1 loops without end.
  Tween& setLoops(int count, LoopType type = LoopType::Restart);
  Tween& setDelay(float seconds);
  /// Advance on real time, also while the time scale is 0.
  Tween& setRealtime(bool realtime = true);
  /// Add this tween's change to the property instead of setting it, so that several tweens of
  /// the same property blend (colour tweens).
  Tween& setBlendable(bool blendable = true);
  Tween& onStart(std::function<void()> callback);
  Tween& onComplete(std::function<void()> callback);

  /// Stops the tween. With `complete`, the property jumps to its end and onComplete runs.
  void kill(bool complete = false);
  /// Not yet completed or killed.
  bool active() const;
  explicit operator bool() const { return active(); }

 private:
  std::shared_ptr<TweenCore> core_;
};

/// Applies the eased progress to a property.
struct TweenCore {
  virtual ~TweenCore() = default;
  /// Called once when the tween starts: read the start value.
  virtual void capture() = 0;
  /// `progress` is the eased share of the change within loop `loop` (0-based), for
  /// Incremental loops counted from the first loop's start.
  virtual void apply(float progress, int loop) = 0;

  SceneObject* target = nullptr;
  float duration = 0;
  float delay = 0;
  Ease curve = kDefaultEase;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool realtime = false;
  bool blendable = false;
  std::function<void()> startCallback;
  std::function<void()> completeCallback;

  // Running state.
  double elapsed = 0;
  bool started = false;
  bool finished = false;
  bool seen = false;  // has been through a tween pass
};

/// Owned by the world: advances every tween once per frame.
class TweenManager {
 public:
  explicit TweenManager(World& world) : world_(world) {}
  Tween add(std::shared_ptr<TweenCore> core);
  void tick(float gameDelta, float realDelta);
  /// Kills every tween of `target`.
  void killTarget(const SceneObject& target, bool complete = false);
  std::size_t count() const { return tweens_.size(); }

 private:
  void advance(TweenCore& t, double delta);

  World& world_;
  std::vector<std::shared_ptr<TweenCore>> tweens_;
};

/// Finishes a tween now: applies its end value and runs its completion callback.
void completeTween(TweenCore& t);

// --- generic properties -----------------------------------------------------------------

template <class T>
struct Accessor {
  std::function<T()> get;
  std::function<void(const T&)> set;
};

Tween tweenFloat(World& world, SceneObject* target, Accessor<float> property, float to,
                 float duration);
Tween tweenVec2(World& world, SceneObject* target, Accessor<Vec2> property, Vec2 to,
                float duration);
Tween tweenVec3(World& world, SceneObject* target, Accessor<Vec3> property, Vec3 to,
                float duration);
Tween tweenColor(World& world, SceneObject* target, Accessor<Color> property, Color to,
                 float duration);
/// Moves a 2D position to `to` in `jumps` hops of height `height` (y up).
Tween jumpVec2(World& world, SceneObject* target, Accessor<Vec2> property, Vec2 to, float height,
               int jumps, float duration);

// --- transforms -------------------------------------------------------------------------

Tween moveTo(SceneObject& object, Vec3 to, float duration);
Tween moveLocalTo(SceneObject& object, Vec3 to, float duration);
/// World height.
Tween moveYTo(SceneObject& object, float y, float duration);
/// Local height.
Tween moveLocalYTo(SceneObject& object, float y, float duration);
/// World rotation to Euler angles in degrees.
Tween rotateTo(SceneObject& object, Vec3 eulerDegrees, float duration,
               RotateMode mode = RotateMode::Shortest);
Tween rotateLocalTo(SceneObject& object, Vec3 eulerDegrees, float duration,
                    RotateMode mode = RotateMode::Shortest);
/// Turns by `degrees` about the object's own `axis`, relative to its rotation at the start.
Tween rotateBy(SceneObject& object, float degrees, Vec3 axis, float duration);
Tween scaleTo(SceneObject& object, Vec3 to, float duration);
Tween scaleTo(SceneObject& object, float to, float duration);
/// One axis of the local scale (0 = x, 1 = y, 2 = z).
Tween scaleAxisTo(SceneObject& object, int axis, float to, float duration);

}  // namespace cf
