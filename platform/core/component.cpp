/*
 * Links a component to the world of its object, which runs its routines and tracks whether it is
 * live. The routine methods and world() dereference object_, so they need an attached component;
 * setEnabled and the destructor also work without one.
 */
#include "platform/core/component.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace cf {

// The two marks carry over because they describe the class's overrides, which a copy shares; the
// other members keep their initial values.
Component::Component(const Component& other)
    : enabled_(other.enabled_),
      updatesNothing_(other.updatesNothing_),
      staysNothing_(other.staysNothing_) {}

Component::~Component() {
  if (object_) object_->world().routines().stopAll(*this);
}

World& Component::world() const {
  return object_->world();
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // An unattached component only stores the flag.
  if (object_) world().refreshComponent(*this);
}

RoutineHandle Component::startRoutine(Routine routine, std::string name) {
  return world().routines().start(*this, std::move(routine), std::move(name));
}

void Component::stopRoutine(std::string_view name) {
  world().routines().stopNamed(*this, name);
}

void Component::stopRoutine(RoutineHandle handle) {
  // The handle doesn't own the state, so stopping a routine whose state is gone does nothing.
  if (auto state = handle.state_.lock()) world().routines().stop(state);
}

void Component::stopAllRoutines() {
  world().routines().stopAll(*this);
}

bool Component::isRoutineRunning(std::string_view name) const {
  return world().routines().isRunning(*this, name);
}

}  // namespace cf
