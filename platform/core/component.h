#pragma once
// Components: behaviour attached to a scene object, called by the world at fixed points.
//
// Lifecycle, as the world calls it:
// - OnCreate: once, the first time the object is active in the hierarchy (also when the
//   component itself is disabled).
// - OnEnable / OnDisable: each time the component becomes live (enabled and its object active
//   in the hierarchy, including through an ancestor) and each time it stops being live.
// - OnStart: once, before the component's first OnUpdate, in the frame after it became live
//   (or in the first frame of a loaded scene).
// - OnUpdate: once per frame while live.
// - OnTriggerEnter / Exit / Stay: from the physics step, for trigger volumes.
// - OnFocus: when the app gains or loses focus.
// - OnDestroy: once, before the component is freed (only if OnCreate ran).
// Within one pass components run by execution order (lower first), then by creation sequence.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/routine.h"

namespace cf {

class SceneObject;
class World;
class Collider;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  /// Copies the fields; the copy starts a fresh lifecycle and runs no routines.
  Component(const Component& other);
  Component& operator=(const Component&) = delete;

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  /// The default does nothing and takes the component off the world's per-frame list, so that
  /// components without a per-frame routine cost nothing per frame.
  virtual void OnUpdate() { updatesNothing_ = true; }
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  /// The default does nothing and marks the component, so that the physics can skip a pair
  /// whose objects' components all keep it.
  virtual void OnTriggerStay(Collider&) { staysNothing_ = true; }
  virtual void OnFocus(bool /*hasFocus*/) {}
  virtual void OnDestroy() {}

  /// Lower runs first: a component that others reach in the same pass takes a negative order
  /// so that it is set up before them.
  virtual int executionOrder() const { return 0; }
  /// A copy of this component with the same fields, for copying template objects.
  virtual std::unique_ptr<Component> clone() const = 0;
  /// The tag of this component's own class, for classes made through ComponentOf (nullptr
  /// for others): lets a lookup of a final class compare tags instead of casting.
  virtual const void* typeTag() const { return nullptr; }

  SceneObject& object() const { return *object_; }
  World& world() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy: receives per-frame calls.
  bool live() const { return live_; }

  /// Starts a timed routine. It runs at once up to its first wait.
  RoutineHandle startRoutine(Routine routine, std::string name = {});
  /// Stops every running routine started under `name`.
  void stopRoutine(std::string_view name);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();
  bool isRoutineRunning(std::string_view name) const;

 private:
  friend class SceneObject;
  friend class World;
  friend class RoutineRunner;
  friend class TriggerBook;

  SceneObject* object_ = nullptr;
  std::uint64_t sequence_ = 0;  // creation order, the tie-break of the execution order
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool updateListed_ = false;
  bool updatesNothing_ = false;   // its OnUpdate is the default one
  bool staysNothing_ = false;     // its OnTriggerStay is the default one
  bool startedRoutines_ = false;  // has ever started a timed routine
  bool destroyed_ = false;
};

/// Base for concrete components: gives clone() through the copy constructor.
template <class Derived>
class ComponentOf : public Component {
 public:
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  const void* typeTag() const override { return &kTag; }
  /// One per class: its address tells the class.
  static constexpr char kTag = 0;
};

/// Whether a component of class T is told by its tag alone: only a final class made through
/// ComponentOf<T> has that tag, and nothing derives from it.
template <class T>
inline constexpr bool kFoundByTag = std::is_final_v<T>&& std::is_base_of_v<ComponentOf<T>, T>;

}  // namespace cf
