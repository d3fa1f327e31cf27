/*
 * Drives the frame, the component lifecycle and scene changes over one flat list of owned objects.
 * Activation changes go through refreshActivation or refreshComponent, which compare the state a
 * component should have with live_ and fire the callbacks for the difference. Enabling a component
 * feeds startQueue_ and pendingUpdates_, which runStarts and runUpdates consume. Destroying only
 * marks objects; memory goes later in freeDestroyed, because the queues hold raw pointers. A scene
 * is built under a held id that keeps its components dormant, then swapped in for the old one.
 */
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/tween.h"

namespace cf {

// Orders by execution order, then by attachment sequence: order -5 with sequence 9 runs before
// order 0 with sequence 2. Sorted lists rely on this, so both pointers must be non-null.
bool World::runsBefore(const Component* a, const Component* b) {
  int oa = a->executionOrder(), ob = b->executionOrder();
  if (oa != ob) return oa < ob;
  return a->sequence_ < b->sequence_;
}

World::World()
    : routines_(std::make_unique<RoutineRunner>(*this)),
      tweens_(std::make_unique<TweenManager>(*this)) {}

World::~World() {
  // Components stop their routines and tweens as they go, so objects go first.
  updateList_.clear();
  pendingUpdates_.clear();
  startQueue_.clear();
  objects_.clear();
  systems_.clear();
}

// ---------------------------------------------------------------- frame loop

void World::step(float realDeltaSeconds) {
  ++time_.frameCount;
  float real = std::max(0.0f, realDeltaSeconds);
  time_.realtime += real;
  // Only the frame deltas are capped; realtime takes the full amount. With the default cap and
  // time scale 1, a 0.5 s stall adds 0.5 to realtime but about 0.333 to time.
  time_.unscaledDeltaTime = std::min(real, time_.maximumDeltaTime);
  time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;
  time_.time += time_.deltaTime;

  for (auto& s : systems_)
    s->beginFrame();
  mainThread_.drain();
  runStarts();

  time_.fixedAccumulator += time_.deltaTime;
  // The step is read on every pass: a trigger callback may change it within a step. A small
  // tolerance keeps 0.02 s steps in step with 1/50 s frames despite rounding.
  for (double fixed = time_.fixedDeltaTime; fixed > 0 && time_.fixedAccumulator + 1e-7 >= fixed;
       fixed = time_.fixedDeltaTime) {
    // What is left stays for later frames: 0.333 s at a 0.02 s step gives 16 steps and carries
    // about 0.013 s over. A step of zero or less ends the loop, which would otherwise never
    // finish.
    time_.fixedAccumulator -= fixed;
    for (auto& s : systems_)
      s->fixedStep(static_cast<float>(fixed));
  }
  // The tolerance lets the last step overdraw by up to 1e-7; that tiny debt is dropped here.
  if (time_.fixedAccumulator < 0) time_.fixedAccumulator = 0;

  runStarts();
  runUpdates();
  routines_->tick();
  tweens_->tick(time_.deltaTime, time_.unscaledDeltaTime);
  for (auto& s : systems_)
    s->lateUpdate();
  for (auto& s : systems_)
    s->render();
  endFrame();
}

void World::runStarts() {
  while (!startQueue_.empty()) {
    std::vector<Component*> batch;
    // OnStart may enable further components and so push onto startQueue_. Swapping keeps this
    // iteration valid, and the outer loop starts the newcomers in the same call.
    batch.swap(startQueue_);
    std::stable_sort(batch.begin(), batch.end(), runsBefore);
    for (Component* c : batch) {
      // Cleared even when the start is skipped, so a component disabled before its start is queued
      // again by enableComponent the next time it goes live.
      c->startQueued_ = false;
      if (!c->live_ || c->started_) continue;
      // Set before the call, so that a component switched off and on inside its own OnStart is not
      // queued for a second one.
      c->started_ = true;
      c->OnStart();
    }
  }
}

void World::runUpdates() {
  if (!pendingUpdates_.empty()) {
    // updateList_ is already sorted, so only the newcomers are sorted and then merged in. An index
    // marks the seam because the insert may invalidate iterators.
    std::stable_sort(pendingUpdates_.begin(), pendingUpdates_.end(), runsBefore);
    std::size_t mid = updateList_.size();
    updateList_.insert(updateList_.end(), pendingUpdates_.begin(), pendingUpdates_.end());
    pendingUpdates_.clear();
    std::inplace_merge(updateList_.begin(), updateList_.begin() + static_cast<long>(mid),
                       updateList_.end(), runsBefore);
  }
  // Index loop: the list may not grow during the pass (new components wait in pending).
  for (std::size_t i = 0; i < updateList_.size(); ++i) {
    Component* c = updateList_[i];
    // Components disabled earlier in this pass are still listed, hence the check of live_.
    // Checking started_ keeps OnUpdate from coming before OnStart.
    if (c && c->live_ && c->started_) c->OnUpdate();
  }
}

void World::endFrame() {
  // Disabled components leave the list only now, so indices hold during the update pass and one
  // that is switched off and on within a frame keeps its place. Clearing updateListed_ lets
  // enableComponent list it again.
  std::erase_if(updateList_, [](Component* c) {
    if (c->live_ && !c->updatesNothing_) return false;
    c->updateListed_ = false;
    return true;
  });
  if (destroyPending_) freeDestroyed();
  if (pendingLoad_) performSceneLoad();
}

// ---------------------------------------------------------------- objects

SceneObject& World::create(std::string name, SceneObject* parent) {
  auto object =
      std::unique_ptr<SceneObject>(new SceneObject(*this, nextObjectId_++, std::move(name)));
  // Stays valid after the move, since objects_ stores pointers and its growth does not relocate
  // the objects themselves.
  SceneObject& ref = *object;
  ref.sceneId_ = buildingSceneId_ >= 0 ? buildingSceneId_ : activeSceneId_;
  registerObject(std::move(object));
  if (parent) {
    ref.parent_ = parent;
    parent->children_.push_back(&ref);
    // The parent's scene wins over the current one, so a whole tree is held, kept or unloaded
    // together.
    ref.sceneId_ = parent->sceneId_;
  }
  refreshActivation(ref);
  return ref;
}

void World::registerObject(std::unique_ptr<SceneObject> object) {
  object->slot_ = objects_.size();
  objects_.push_back(std::move(object));
}

// Copies the tree without running any lifecycle callback. Callers must call refreshActivation
// afterwards, once, so that callbacks find the hierarchy complete.
SceneObject& World::copyTree(const SceneObject& original, SceneObject* parent) {
  auto object =
      std::unique_ptr<SceneObject>(new SceneObject(*this, nextObjectId_++, original.name_));
  SceneObject& ref = *object;
  ref.tag_ = original.tag_;
  ref.layer_ = original.layer_;
  ref.activeSelf_ = original.activeSelf_;
  ref.localPosition_ = original.localPosition_;
  ref.localRotation_ = original.localRotation_;
  ref.localScale_ = original.localScale_;
  ref.sceneId_ =
      parent ? parent->sceneId_ : (buildingSceneId_ >= 0 ? buildingSceneId_ : activeSceneId_);
  ref.parent_ = parent;
  if (parent) parent->children_.push_back(&ref);
  registerObject(std::move(object));
  for (const auto& c : original.components_) {
    if (c->destroyed_) continue;
    auto copy = c->clone();
    copy->object_ = &ref;
    // Fresh numbers place the copies after existing components of equal execution order, and a
    // parent's components before its children's.
    copy->sequence_ = nextSequence_++;
    ref.components_.push_back(std::move(copy));
  }
  for (const SceneObject* child : original.children_) {
    if (!child->destroyed_) copyTree(*child, &ref);
  }
  return ref;
}

SceneObject& World::copy(const SceneObject& original, SceneObject* parent, Vec3 position,
                         Quat rotation) {
  SceneObject& ref = copyTree(original, parent);
  // Placed before activation, so OnCreate and OnEnable already see the final position.
  ref.setPositionAndRotation(position, rotation);
  refreshActivation(ref);
  return ref;
}

SceneObject& World::copy(const SceneObject& original, SceneObject* parent) {
  SceneObject& ref = copyTree(original, parent);
  refreshActivation(ref);
  return ref;
}

void World::destroy(SceneObject& object) {
  if (object.destroyed_) return;
  // Disable first (as a deactivation would), then mark the whole subtree.
  object.activeSelf_ = false;
  // OnDisable runs here, while the object is not yet marked destroyed. Pointers to the subtree
  // remain valid until freeDestroyed.
  refreshActivation(object);
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->destroyed_ = true;
    tweens_->killTarget(*o);
    for (SceneObject* c : o->children_)
      stack.push_back(c);
  }
  destroyPending_ = true;
}

void World::takeChangedObjects(std::vector<SceneObject*>& out) {
  out.clear();
  // Hands over the list without copying and keeps the caller's old buffer for the next round.
  // Clearing the flags below lets the same objects be listed again.
  out.swap(changedObjects_);
  for (SceneObject* o : out)
    o->changeListed_ = false;
}

void World::freeDestroyed() {
  destroyPending_ = false;
  std::erase_if(changedObjects_, [](const SceneObject* o) { return o->destroyed_; });
  // OnDestroy for components being removed, then detach and free.
  for (auto& o : objects_) {
    for (auto& c : o->components_) {
      // Only a component that had OnCreate gets OnDestroy; clearing created_ first makes it a
      // single call.
      if ((o->destroyed_ || c->destroyed_) && c->created_) {
        c->created_ = false;
        c->OnDestroy();
      }
    }
  }
  // These tests read through the component and its object, so the raw-pointer lists must be purged
  // before anything is freed below.
  std::erase_if(updateList_, [](Component* c) { return c->destroyed_ || c->object_->destroyed_; });
  std::erase_if(startQueue_, [](Component* c) { return c->destroyed_ || c->object_->destroyed_; });
  std::erase_if(pendingUpdates_,
                [](Component* c) { return c->destroyed_ || c->object_->destroyed_; });
  for (auto& o : objects_) {
    if (std::erase_if(o->components_,
                      [](const std::unique_ptr<Component>& c) { return c->destroyed_; }) > 0) {
      ++o->componentsVersion_;
    }
    // Only the top of a destroyed subtree needs unlinking, as deeper objects go together with
    // their parents. Parents can still be read because objects_ is not trimmed until afterwards.
    if (o->destroyed_ && o->parent_ && !o->parent_->destroyed_) {
      std::erase(o->parent_->children_, o.get());
    }
  }
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
  // Erasing shifts the survivors forward, so each slot_ must be made to match its index again.
  for (std::size_t i = 0; i < objects_.size(); ++i)
    objects_[i]->slot_ = i;
}

// Returns a snapshot, which lets performSceneLoad destroy roots while looping. Roots of a held
// scene are included, so callers filter by sceneId_.
std::vector<SceneObject*> World::roots() const {
  std::vector<SceneObject*> out;
  for (const auto& o : objects_) {
    if (!o->parent_ && !o->destroyed_) out.push_back(o.get());
  }
  return out;
}

SceneObject* World::find(std::string_view name) const {
  // Scans in list order: of two objects sharing a name, the one registered first is returned.
  for (const auto& o : objects_) {
    if (!o->destroyed_ && o->name_ == name) return o.get();
  }
  return nullptr;
}

void World::keepAcrossScenes(SceneObject& root) {
  SceneObject* top = &root;
  while (top->parent_)
    top = top->parent_;
  // The flag goes on the topmost ancestor because unloading looks at roots alone.
  top->persistent_ = true;
}

// ---------------------------------------------------------------- lifecycle

bool World::isHeld(const SceneObject& object) const {
  return heldSceneId_ >= 0 && object.sceneId_ == heldSceneId_;
}

// The one rule for whether a component should be live; live_ records what its callbacks have last
// been told.
bool World::shouldBeLive(const Component& c) const {
  const SceneObject& o = *c.object_;
  return c.enabled_ && !c.destroyed_ && !o.destroyed_ && o.activeInHierarchy_ && !isHeld(o);
}

void World::componentAttached(Component& c) {
  c.sequence_ = nextSequence_++;
  refreshComponent(c);
}

// Updates activeInHierarchy_ for the whole subtree and merely collects the affected components. No
// callback runs during the walk, so the child lists cannot change under it and callbacks later see
// a consistent tree.
void World::collectActivation(SceneObject& object, bool parentActive, std::vector<Component*>& on,
                              std::vector<Component*>& off, std::vector<SceneObject*>& stopped) {
  bool active = parentActive && object.activeSelf_ && !object.destroyed_;
  if (object.activeInHierarchy_ && !active) stopped.push_back(&object);
  object.activeInHierarchy_ = active;
  for (auto& c : object.components_) {
    bool want = shouldBeLive(*c);
    // A disabled component on an active object still gets OnCreate, though not OnEnable.
    bool wantsCreate = active && !isHeld(object) && !c->created_ && !c->destroyed_;
    if ((want && !c->live_) || wantsCreate) on.push_back(c.get());
    if (!want && c->live_) off.push_back(c.get());
  }
  for (SceneObject* child : object.children_) {
    collectActivation(*child, active, on, off, stopped);
  }
}

void World::refreshActivation(SceneObject& root) {
  SceneObject* one[] = {&root};
  refreshActivation(one);
}

void World::refreshActivation(std::span<SceneObject* const> roots) {
  std::vector<Component*> on, off;
  std::vector<SceneObject*> stopped;
  for (SceneObject* root : roots) {
    bool parentActive = root->parent_ ? root->parent_->activeInHierarchy_ : true;
    collectActivation(*root, parentActive, on, off, stopped);
  }
  std::stable_sort(off.begin(), off.end(), runsBefore);
  for (Component* c : off) {
    // Checked again because an earlier OnDisable may have changed this component's state;
    // refreshComponent does the same for the enabling half.
    if (c->live_ && !shouldBeLive(*c)) disableComponent(*c);
  }
  // A deactivated object ends the routines of all its components.
  for (SceneObject* o : stopped) {
    for (auto& c : o->components_)
      routines_->stopAll(*c);
  }
  std::stable_sort(on.begin(), on.end(), runsBefore);
  for (Component* c : on)
    refreshComponent(*c);
}

void World::refreshComponent(Component& c) {
  const SceneObject& o = *c.object_;
  if (!c.created_ && !c.destroyed_ && o.activeInHierarchy_ && !o.destroyed_ && !isHeld(o)) {
    // Set before the call, so that activation changes made inside OnCreate cannot trigger it
    // again.
    c.created_ = true;
    c.OnCreate();
  }
  // Worked out only after OnCreate, which may itself have disabled the component or destroyed its
  // object.
  bool want = shouldBeLive(c);
  if (want && !c.live_) {
    enableComponent(c);
  } else if (!want && c.live_) {
    disableComponent(c);
  }
}

void World::enableComponent(Component& c) {
  c.live_ = true;
  // The flags keep a component from being listed twice when it is disabled and enabled again
  // before the lists are processed.
  if (!c.updateListed_ && !c.updatesNothing_) {
    c.updateListed_ = true;
    pendingUpdates_.push_back(&c);
  }
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    startQueue_.push_back(&c);
  }
  // Comes last, once the state and queues are settled, since the callback may disable the
  // component again.
  c.OnEnable();
}

void World::disableComponent(Component& c) {
  // Cleared first so that a nested refresh does not call OnDisable twice. Queue entries stay
  // behind; the passes skip them by checking live_.
  c.live_ = false;
  c.OnDisable();
}

// Not the per-frame list: it leaves out the components without a per-frame routine.
std::size_t World::liveComponentCount() const {
  std::size_t n = 0;
  for (const auto& o : objects_) {
    for (const auto& c : o->components_)
      n += c->live_ ? 1 : 0;
  }
  return n;
}

void World::setFocus(bool hasFocus) {
  std::vector<Component*> live;
  for (const auto& o : objects_) {
    for (const auto& c : o->components_) {
      if (c->live_) live.push_back(c.get());
    }
  }
  std::stable_sort(live.begin(), live.end(), runsBefore);
  // Works on a sorted snapshot, and rechecks live_ because one component's handler may disable
  // another.
  for (Component* c : live) {
    if (c->live_) c->OnFocus(hasFocus);
  }
}

void World::sortSystems() {
  // Stable, so systems with equal order run in the order they were added.
  std::stable_sort(systems_.begin(), systems_.end(), [](const auto& a, const auto& b) {
    return a->systemOrder() < b->systemOrder();
  });
}

// ---------------------------------------------------------------- scenes

void World::registerScene(int index, std::string name, SceneBuilder builder) {
  // Registering an index again replaces its earlier name and builder.
  scenes_[index] = {std::move(name), std::move(builder)};
}

std::string World::sceneName(int index) const {
  auto it = scenes_.find(index);
  return it == scenes_.end() ? std::string{} : it->second.name;
}

// Only records the request; the index is looked up in performSceneLoad, which logs an error and
// drops the load if it is not registered.
void World::loadScene(int index) {
  pendingLoad_ = std::make_shared<SceneLoad>();
  pendingLoad_->sceneIndex = index;
  pendingLoadBuilt_ = false;
}

void World::loadSceneNow(int index) {
  loadScene(index);
  performSceneLoad();
}

std::shared_ptr<SceneLoad> World::loadSceneAsync(int index) {
  loadScene(index);
  // The caller shares this handle and sets allowActivation to true when the scene may take over.
  pendingLoad_->allowActivation = false;
  return pendingLoad_;
}

void World::performSceneLoad() {
  // This copy keeps the handle alive after pendingLoad_ is reset, so progress and isDone can still
  // be written at the end.
  auto load = pendingLoad_;
  auto it = scenes_.find(load->sceneIndex);
  if (it == scenes_.end()) {
    log::error("scene " + std::to_string(load->sceneIndex) + " is not registered");
    pendingLoad_.reset();
    return;
  }
  if (!pendingLoadBuilt_) {
    // Build the new scene's objects now, held back from the lifecycle until activation.
    pendingLoadBuilt_ = true;
    // Each load gets its own id, apart from the scene index. Reloading scene 3 may replace id 1
    // with id 2, which tells old objects from new ones.
    heldSceneId_ = nextSceneId_++;
    buildingSceneId_ = heldSceneId_;
    try {
      it->second.builder(*this);
    } catch (...) {
      // A scene that fails to build leaves nothing behind; the caller reports the error.
      for (SceneObject* root : roots()) {
        if (root->sceneId_ == heldSceneId_) destroy(*root);
      }
      freeDestroyed();
      buildingSceneId_ = -1;
      heldSceneId_ = -1;
      pendingLoad_.reset();
      throw;
    }
    buildingSceneId_ = -1;
    load->progress = 0.9f;
  }
  // pendingLoad_ stays set, so endFrame comes back every frame; pendingLoadBuilt_ keeps the
  // builder from running again.
  if (!load->allowActivation) return;

  // Unload the old scene: every object that is neither persistent nor part of the new one.
  int newScene = heldSceneId_;
  for (SceneObject* root : roots()) {
    if (!root->persistent_ && root->sceneId_ != newScene) destroy(*root);
  }
  freeDestroyed();
  activeSceneId_ = newScene;
  activeScene_ = load->sceneIndex;
  // The hold must end before refreshActivation below, or shouldBeLive would still refuse every
  // component of the new scene.
  heldSceneId_ = -1;
  // Reset before the new components' callbacks run, so a load requested from one of them is kept
  // for a later frame.
  pendingLoad_.reset();
  // All roots at once, so execution order holds across the whole scene.
  std::vector<SceneObject*> newRoots;
  for (SceneObject* root : roots()) {
    if (root->sceneId_ == newScene) newRoots.push_back(root);
  }
  refreshActivation(newRoots);
  load->progress = 1;
  load->isDone = true;
}

}  // namespace cf
