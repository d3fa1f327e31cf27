#pragma once
// The world: owns every scene object, drives the frame loop and keeps time.
//
// One frame, in this order (World::step):
//  1. systems' beginFrame (input is read here), then the main-thread queue: work other threads
//     posted (SDK completions, HTTP answers) runs here
//  2. OnStart of components that became live since the last pass
//  3. fixed physics steps: as many as fit the accumulated game time (none at time scale 0);
//     trigger callbacks are delivered inside each step
//  4. OnStart again (for components enabled by the fixed steps), then OnUpdate of every live
//     component, by execution order
//  5. timed routines whose wait is over
//  6. tweens
//  7. systems' lateUpdate (camera brain, trails), then render
//  8. end of frame: destroyed objects and components are freed, a requested scene is loaded
// Components or routines added during a pass run from the next pass on.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

namespace cf {

class TweenManager;

/// A part of the engine that takes part in the frame (physics, input, rendering, ...).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  /// Lower runs first within each phase.
  virtual int systemOrder() const { return 0; }
  virtual void beginFrame() {}
  /// One fixed step of `dt` game seconds.
  virtual void fixedStep(float /*dt*/) {}
  virtual void lateUpdate() {}
  virtual void render() {}
};

/// Game time and real time. Nothing in the engine reads the wall clock: the caller of
/// World::step says how much real time passed.
struct TimeState {
  double time = 0;               // game seconds since start
  double realtime = 0;           // real seconds since start
  float deltaTime = 0;           // game seconds of this frame
  float unscaledDeltaTime = 0;   // real seconds of this frame (capped by maximumDeltaTime)
  float timeScale = 1;           // 0 stands game time still
  float fixedDeltaTime = 0.02f;  // the fixed physics step
  float maximumDeltaTime = 1.0f / 3.0f;
  double fixedAccumulator = 0;
  std::uint64_t frameCount = 0;
  int targetFrameRate = -1;  // -1: as fast as the display allows
};

/// The handle of a scene loading in the background.
struct SceneLoad {
  int sceneIndex = -1;
  /// 0.9 while waiting for activation, 1 once done.
  float progress = 0;
  /// While false, the loaded scene's objects exist but none of its components is created.
  bool allowActivation = true;
  bool isDone = false;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- frame loop and time ---
  /// Runs one frame after `realDeltaSeconds` of real time.
  void step(float realDeltaSeconds);
  const TimeState& time() const { return time_; }
  void setTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
  float timeScale() const { return time_.timeScale; }
  /// The fixed physics step in seconds (0.02 by default).
  void setFixedDeltaTime(float dt) { time_.fixedDeltaTime = dt; }
  void setTargetFrameRate(int fps) { time_.targetFrameRate = fps; }
  void setMaximumDeltaTime(float seconds) { time_.maximumDeltaTime = seconds; }

  // --- objects ---
  /// A new active root object in the current scene (or the scene being loaded).
  SceneObject& create(std::string name = "Object", SceneObject* parent = nullptr);
  /// A deep copy of `original` under `parent`, placed at a world position and rotation.
  /// Copies of an inactive template start inactive and run no lifecycle call.
  SceneObject& copy(const SceneObject& original, SceneObject* parent, Vec3 position, Quat rotation);
  /// A deep copy keeping the original's local transform.
  SceneObject& copy(const SceneObject& original, SceneObject* parent = nullptr);
  /// Deactivates the object at once and frees it (with its children) at the end of the frame.
  void destroy(SceneObject& object);
  /// Root objects in creation order.
  std::vector<SceneObject*> roots() const;
  /// The first object with this name, searched depth first from the roots (active or not).
  SceneObject* find(std::string_view name) const;
  std::size_t objectCount() const { return objects_.size(); }
  /// Keeps a root object (and its children) alive across scene loads.
  void keepAcrossScenes(SceneObject& root);

  // --- scenes ---
  using SceneBuilder = std::function<void(World&)>;
  void registerScene(int index, std::string name, SceneBuilder builder);
  /// Replaces the current scene at the end of this frame.
  void loadScene(int index);
  /// Loads a scene at once (at start-up, outside the frame loop). Like every load, the
  /// scene's components are created in execution order across the whole scene.
  void loadSceneNow(int index);
  /// Builds the scene at the end of this frame; it replaces the current one at the end of the
  /// first frame in which `allowActivation` is true.
  std::shared_ptr<SceneLoad> loadSceneAsync(int index);
  int activeSceneIndex() const { return activeScene_; }
  std::string sceneName(int index) const;

  // --- focus ---
  void setFocus(bool hasFocus);

  // --- engine parts ---
  Random& random() { return random_; }
  RoutineRunner& routines() { return *routines_; }
  TweenManager& tweens() { return *tweens_; }
  /// Work posted from other threads, run once per frame after beginFrame.
  MainThreadQueue& mainThread() { return mainThread_; }

  template <class T, class... Args>
  T& addSystem(Args&&... args);
  template <class T>
  T* system() const;

  /// A service the world owns (created here) or is lent (`provide`), one per type.
  template <class T, class... Args>
  T& emplaceService(Args&&... args);
  template <class T>
  void provide(T* service);
  template <class T>
  T* service() const;

  /// Live components in update order, for tools and the developer panel.
  std::size_t liveComponentCount() const;

  // --- changed objects ---
  /// From now on the world lists the objects whose own transform or layer changes (what lies
  /// below an object moves with it), so that a system mirroring objects elsewhere looks at
  /// those alone. Nothing is listed until a system asks.
  void listChangedObjects() { listingChanges_ = true; }
  /// Moves the objects changed since the last take into `out` (cleared first), each once, in
  /// the order of their first change; destroyed objects leave the list when freed.
  void takeChangedObjects(std::vector<SceneObject*>& out);

 private:
  friend class SceneObject;
  friend class Component;

  void registerObject(std::unique_ptr<SceneObject> object);
  SceneObject& copyTree(const SceneObject& original, SceneObject* parent);
  static bool runsBefore(const Component* a, const Component* b);
  void refreshActivation(SceneObject& root);
  void refreshActivation(std::span<SceneObject* const> roots);
  void collectActivation(SceneObject& object, bool parentActive, std::vector<Component*>& on,
                         std::vector<Component*>& off, std::vector<SceneObject*>& stopped);
  bool shouldBeLive(const Component& c) const;
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void refreshComponent(Component& c);
  void componentAttached(Component& c);
  bool isHeld(const SceneObject& object) const;
  void runStarts();
  void runUpdates();
  void endFrame();
  void freeDestroyed();
  void performSceneLoad();
  void sortSystems();

  TimeState time_;
  Random random_;
  std::unique_ptr<RoutineRunner> routines_;
  std::unique_ptr<TweenManager> tweens_;
  MainThreadQueue mainThread_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::uint64_t nextObjectId_ = 1;
  std::uint64_t nextSequence_ = 1;
  std::vector<Component*> updateList_;
  std::vector<Component*> pendingUpdates_;
  std::vector<Component*> startQueue_;
  bool destroyPending_ = false;
  bool listingChanges_ = false;
  std::vector<SceneObject*> changedObjects_;

  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::unordered_map<int, SceneEntry> scenes_;
  int activeScene_ = -1;
  int activeSceneId_ = 0;
  int nextSceneId_ = 1;
  int buildingSceneId_ = -1;  // objects created now belong to this scene (if >= 0)
  int heldSceneId_ = -1;      // a loaded scene waiting for activation
  std::shared_ptr<SceneLoad> pendingLoad_;
  bool pendingLoadBuilt_ = false;
};

template <class T, class... Args>
T& World::addSystem(Args&&... args) {
  auto sys = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *sys;
  systems_.push_back(std::move(sys));
  sortSystems();
  return ref;
}

template <class T>
T* World::system() const {
  for (const auto& s : systems_) {
    if (auto* t = dynamic_cast<T*>(s.get())) return t;
  }
  return nullptr;
}

template <class T, class... Args>
T& World::emplaceService(Args&&... args) {
  auto p = std::make_shared<T>(std::forward<Args>(args)...);
  T& ref = *p;
  services_[std::type_index(typeid(T))] = std::move(p);
  return ref;
}

template <class T>
void World::provide(T* service) {
  services_[std::type_index(typeid(T))] = std::shared_ptr<void>(service, [](void*) {});
}

template <class T>
T* World::service() const {
  auto it = services_.find(std::type_index(typeid(T)));
  return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
}

}  // namespace cf
