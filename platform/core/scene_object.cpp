/*
 * Carries out edits to the object tree, transforms and component lists, and reports them to the
 * world. An object stores just its local pose; world values are worked out on request by walking
 * up the parents, so moving a parent needs no update of its children. Transform setters grow a
 * version and, while the world is listing changes, add the object to its list. Activation and
 * component changes are applied by the world, after the flags here have been set.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/world.h"

namespace cf {

SceneObject::SceneObject(World& world, std::uint64_t id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::setLayer(int layer) {
  const int clamped = std::clamp(layer, 0, 31);
  if (clamped == layer_) return;
  layer_ = clamped;
  listChange();
}

// The flag keeps an object from being listed twice. Whatever empties the list must also reset the
// flag, or later changes would go unlisted.
void SceneObject::listChange() {
  if (changeListed_ || !world_->listingChanges_) return;
  changeListed_ = true;
  world_->changedObjects_.push_back(this);
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  world_->refreshActivation(*this);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->isDescendantOf(*this)) return;  // would make a cycle
  // Read before parent_ changes, because these values are computed through the old parent.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    // Needs the new parent_ in place, since the setters convert through it. Scale is divided per
    // axis: world scale 4 under a parent of scale 2 becomes 2; a zero parent scale leaves the
    // world value.
    setPositionAndRotation(worldPos, worldRot);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                   safeDiv(worldScale.z, ps.z)};
  }
  // Needed without keepWorld too: the local values stay, but the world pose changes with the
  // parent.
  touchTransform();
  world_->refreshActivation(*this);
}

SceneObject* SceneObject::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int SceneObject::siblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void SceneObject::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  std::erase(siblings, this);
  // Clamped after the erase, so the index counts the remaining siblings. In A, B, C, moving A to 2
  // gives B, C, A.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

SceneObject* SceneObject::findChild(std::string_view name) const {
  for (SceneObject* c : children_) {
    if (c->name_ == name) return c;
  }
  return nullptr;
}

SceneObject* SceneObject::findPath(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty() && at) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // An empty part, as in "a//b", looks for a child with an empty name. An empty path skips the
    // loop and returns this object.
    at = at->findChild(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool SceneObject::isDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_) {
    if (o == &ancestor) return true;
  }
  return false;
}

void SceneObject::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  touchTransform();
}

void SceneObject::setLocalRotation(Quat r) {
  localRotation_ = r.normalized();
  touchTransform();
}

void SceneObject::setLocalPoseUnlisted(Vec3 p, Quat r) {
  localPosition_ = p;
  localRotation_ = r.normalized();
  ++localVersion_;
}

void SceneObject::setLocalScale(Vec3 s) {
  localScale_ = s;
  touchTransform();
}

Mat4 SceneObject::localToWorld() const {
  Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorld() * local : local;
}

Vec3 SceneObject::position() const {
  return parent_ ? parent_->localToWorld().transformPoint(localPosition_) : localPosition_;
}

void SceneObject::setPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->worldToLocal().transformPoint(p) : p;
  touchTransform();
}

Quat SceneObject::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void SceneObject::setRotation(Quat r) {
  // Solves parent * local = r for local; normalizing keeps rounding from building up.
  localRotation_ = (parent_ ? parent_->rotation().inverse() * r : r).normalized();
  touchTransform();
}

void SceneObject::setPositionAndRotation(Vec3 p, Quat r) {
  setPosition(p);
  setRotation(r);
}

Vec3 SceneObject::lossyScale() const {
  Vec3 s = localScale_;
  return parent_ ? scaled(parent_->lossyScale(), s) : s;
}

std::uint64_t SceneObject::transformVersion() const {
  // Summing up the chain lets an ancestor's move show here without touching this object: versions
  // 3 and 5 give 8, then 9 once the parent moves.
  return parent_ ? localVersion_ + parent_->transformVersion() : localVersion_;
}

Component& SceneObject::attach(std::unique_ptr<Component> component) {
  Component& ref = *component;
  // The owner and the list entry are set before the world is told, so it sees the component in
  // place.
  ref.object_ = this;
  components_.push_back(std::move(component));
  ++componentsVersion_;
  world_->componentAttached(ref);
  return ref;
}

void SceneObject::removeComponent(Component& component) {
  if (component.object_ != this || component.destroyed_) return;
  // Marked before the refresh, so the world sees it as going away. It stays in components_ until
  // freed, but getComponent and its relatives skip it from now on.
  component.destroyed_ = true;
  world_->refreshComponent(component);
  world_->destroyPending_ = true;
}

}  // namespace cf
