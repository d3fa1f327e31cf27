#pragma once
// A scene object: a node of the world's tree with a name, a tag, a physics layer, an active
// flag, a transform relative to its parent and an ordered list of components.
//
// Objects are made by World::create (or World::copy) and freed by World::destroy at the end of
// the frame; pointers to them stay valid until then.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cf {

class World;

class alignas(64) SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  /// Frees the components; only the world frees objects (World::destroy, end of frame).
  ~SceneObject();

  /// The world that made this object; it outlives the object.
  World& world() const { return *world_; }
  /// Unique within the world for the world's whole life; never reused.
  std::uint64_t id() const { return id_; }

  /// The name, valid until the next setName.
  const std::string& name() const { return name_; }
  /// Names need not be unique; findChild and findPath return the first match.
  void setName(std::string name) { name_ = std::move(name); }
  /// The tag, "Untagged" unless set; valid until the next setTag.
  const std::string& tag() const { return tag_; }
  /// One tag per object, compared as a whole string.
  void setTag(std::string tag) { tag_ = std::move(tag); }
  /// True when the tag equals `tag` exactly.
  bool hasTag(std::string_view tag) const { return tag_ == tag; }
  /// Physics layer, 0 to 31.
  int layer() const { return layer_; }
  /// Sets the physics layer, clamped to 0..31; the physics sees it from its next step.
  void setLayer(int layer);

  // --- activation ---
  /// This object's own active flag, whatever its ancestors' flags.
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active: its components can be live.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates this object; components below it are enabled or disabled in
  /// execution order. Deactivation ends the routines of every component that stops being live.
  void setActive(bool active);

  // --- hierarchy ---
  /// The parent, or nullptr for a root; valid while this object is.
  SceneObject* parent() const { return parent_; }
  /// Moves this object under `parent` (nullptr: a root), appended as the last child. With
  /// `keepWorld` the world position, rotation and scale stay where they are.
  void setParent(SceneObject* parent, bool keepWorld = true);
  /// Direct children, destroyed ones included until they are freed at the end of the frame.
  int childCount() const { return static_cast<int>(children_.size()); }
  /// The child at `index`, or nullptr when out of range.
  SceneObject* child(int index) const;
  /// Direct children in order; the list changes as children are added, moved or freed.
  const std::vector<SceneObject*>& children() const { return children_; }
  /// Position among the parent's children (0 first); 0 for a root.
  int siblingIndex() const;
  /// Moves this object to `index` among its siblings, clamped to the list; a root stays put.
  void setSiblingIndex(int index);
  /// The first child with this name, or nullptr.
  SceneObject* findChild(std::string_view name) const;
  /// A descendant by a path of child names separated by '/', or nullptr.
  SceneObject* findPath(std::string_view path) const;
  /// Names from the root down, joined by '/'.
  std::string path() const;
  /// True when `ancestor` is this object's parent, grandparent, and so on (not itself).
  bool isDescendantOf(const SceneObject& ancestor) const;

  // --- transform ---
  /// Position in the parent's space, in metres before the parent's scale.
  Vec3 localPosition() const { return localPosition_; }
  /// Sets the position in the parent's space; the physics sees it from its next step.
  void setLocalPosition(Vec3 p);
  /// Rotation relative to the parent.
  Quat localRotation() const { return localRotation_; }
  /// Sets the rotation relative to the parent (a unit quaternion).
  void setLocalRotation(Quat r);
  /// Scale relative to the parent, per axis (1 is unscaled).
  Vec3 localScale() const { return localScale_; }
  /// Sets the scale relative to the parent, per axis.
  void setLocalScale(Vec3 s);
  /// The local rotation as Euler angles in degrees.
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  /// Sets the local rotation from Euler angles in degrees.
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }

  /// World position in metres.
  Vec3 position() const;
  /// Places the object at a world position in metres (its local position follows).
  void setPosition(Vec3 p);
  /// World rotation.
  Quat rotation() const;
  /// Turns the object to a world rotation (its local rotation follows).
  void setRotation(Quat r);
  /// The world rotation as Euler angles in degrees.
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  /// Sets the world rotation from Euler angles in degrees.
  void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
  /// World scale, assuming no skew.
  Vec3 lossyScale() const;
  /// Sets the world position (metres) and rotation in one change.
  void setPositionAndRotation(Vec3 p, Quat r);

  /// The matrix from this object's space to the world, as of now.
  Mat4 localToWorld() const;
  /// The matrix from the world to this object's space, as of now.
  Mat4 worldToLocal() const { return localToWorld().inverseAffine(); }
  /// A point in this object's space, in world metres.
  Vec3 transformPoint(Vec3 local) const { return localToWorld().transformPoint(local); }
  /// A world point (metres) in this object's space.
  Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocal().transformPoint(world); }
  /// Rotates a local direction into world space (scale ignored).
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  /// Grows whenever this object's or an ancestor's transform changes: lets the physics layer
  /// notice that game code moved an object.
  std::uint64_t transformVersion() const;
  /// Sets the local position and rotation, growing the version, without listing the object
  /// among the world's changed objects: for the system that put it there from its own copy
  /// (the physics writing back a step). Only for objects without children.
  void setLocalPoseUnlisted(Vec3 p, Quat r);

  // --- components ---
  /// Adds a T built from `args`; it lives until removeComponent or the object is freed.
  template <class T, class... Args>
  T& addComponent(Args&&... args);
  /// The first T on this object not being removed, or nullptr; valid until it is removed.
  template <class T>
  T* getComponent() const;
  /// Appends every T on this object not being removed to `out`, in the order they were added.
  template <class T>
  void getComponents(std::vector<T*>& out) const;
  /// The first T on this object, then its descendants depth first; inactive ones only with
  /// `includeInactive`. nullptr when there is none.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  /// Appends every T on this object and its descendants, depth first, to `out`.
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  /// The first T on this object, then on its ancestors nearest first, or nullptr.
  template <class T>
  T* getComponentInParent() const;
  /// Every component in the order added, those being removed included until freed.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Grows whenever a component is added to this object or freed.
  std::uint32_t componentsVersion() const { return componentsVersion_; }
  /// Removes a component at the end of the frame (disabled at once).
  void removeComponent(Component& component);

 private:
  friend class World;
  friend class Component;
  SceneObject(World& world, std::uint64_t id, std::string name);

  Component& attach(std::unique_ptr<Component> component);
  void touchTransform() {
    ++localVersion_;
    listChange();
  }
  void listChange();

  // What the per-frame passes over thousands of balls read (the physics write-back, trails)
  // shares the object's first cache line, and what they read next the second.
  SceneObject* parent_ = nullptr;
  std::uint64_t localVersion_ = 1;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;

  std::vector<SceneObject*> children_;
  bool persistent_ = false;
  bool changeListed_ = false;            // in the world's changed objects
  std::uint32_t componentsVersion_ = 0;  // grows when a component is added or freed
  std::vector<std::unique_ptr<Component>> components_;
  World* world_;
  std::uint64_t id_;
  int sceneId_ = 0;
  std::size_t slot_ = 0;  // index in the world's object list
  std::string name_;
  std::string tag_ = "Untagged";
};

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

// A cast compares type names for each class it rejects; a final class is told by its tag.
template <class T>
T* asComponent(Component* c) {
  if constexpr (kFoundByTag<T>) {
    return c->typeTag() == &ComponentOf<T>::kTag ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

template <class T>
T* SceneObject::getComponent() const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = asComponent<T>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
void SceneObject::getComponents(std::vector<T*>& out) const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = asComponent<T>(c.get())) out.push_back(t);
  }
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (SceneObject* c : children_) {
    if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
void SceneObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  getComponents<T>(out);
  for (SceneObject* c : children_)
    c->getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::getComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

}  // namespace cf
