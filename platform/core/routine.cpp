/*
 * Runs coroutines on behalf of components. start takes over the coroutine frame, runs it to its
 * first wait and keeps it in states_; tick later resumes those that are due. Each co_await goes
 * through an await_transform overload, which stores a wake rule in the promise for due to test
 * against the world's clock. finish destroys the frame of a routine that returned or was stopped,
 * but its entry stays in states_ until prune runs after the pass, so indexes hold while routines
 * stop one another.
 */
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace cf {

// ---------------------------------------------------------------- promise

void Routine::promise_type::unhandled_exception() {
  // Game code throws nothing; if a routine does, the routine ends and the log says so.
  try {
    // Rethrowing recovers the exception's type; catching it here keeps it from reaching the caller
    // of resume.
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    log::error(std::string("a timed routine ended by an exception: ") + e.what());
  } catch (...) {
    log::error("a timed routine ended by an unknown exception");
  }
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(Wait w) {
  // The frame number is stored with the time so that even Wait{0} cannot resume in the frame it
  // began.
  wake = {WakeRule::Kind::GameTime, world->time().time + w.seconds, {}, world->time().frameCount};
  return {this};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(WaitRealtime w) {
  wake = {
      WakeRule::Kind::RealTime, world->time().realtime + w.seconds, {}, world->time().frameCount};
  return {this};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(NextFrame) {
  wake = {WakeRule::Kind::Frame, 0, {}, world->time().frameCount};
  return {this};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(WaitUntil w) {
  wake = {WakeRule::Kind::Until, 0, std::move(w.condition), world->time().frameCount};
  return {this};
}

bool RoutineHandle::running() const {
  auto s = state_.lock();
  return s && !s->cancelled && s->handle && !s->handle.done();
}

// ---------------------------------------------------------------- runner

RoutineRunner::~RoutineRunner() {
  for (auto& s : states_) {
    if (s->handle) s->handle.destroy();
    s->handle = nullptr;
  }
}

RoutineHandle RoutineRunner::start(Component& owner, Routine routine, std::string name) {
  // The Routine gives up the frame here, so from now on this function or the runner must destroy
  // it.
  Routine::Handle h = routine.release();
  if (!h) return {};
  if (!owner.live()) {
    log::warning("a timed routine was started on a component that is not live; it does not run");
    h.destroy();
    return {};
  }
  // The await_transform overloads read world, so it must be set before the first resume;
  // initial_suspend holds the body back until then.
  h.promise().world = &world_;
  auto state = std::make_shared<RoutineState>();
  state->handle = h;
  state->owner = &owner;
  // stopNamed and stopAll skip owners without this flag, so it is set before the body runs and can
  // ask to stop itself.
  owner.startedRoutines_ = true;
  state->name = std::move(name);
  // Listed before the first resume, so that a stop called from the body finds this entry.
  states_.push_back(state);
  resume(state);  // up to the first wait
  return RoutineHandle(state);
}

void RoutineRunner::finish(RoutineState& state) {
  if (state.handle) state.handle.destroy();
  // Cleared because even done() must not be called on a destroyed frame.
  state.handle = nullptr;
  state.cancelled = true;
}

void RoutineRunner::resume(const std::shared_ptr<RoutineState>& state) {
  state->running = true;
  state->handle.resume();
  state->running = false;
  // A routine that stopped itself (or whose object went inactive) ends here.
  if (state->cancelled || state->handle.done()) finish(*state);
}

void RoutineRunner::stop(const std::shared_ptr<RoutineState>& state) {
  if (!state || state->cancelled) return;
  state->cancelled = true;
  // A running routine cannot be destroyed under its own feet: resume() ends it when it waits.
  if (!state->running) finish(*state);
}

void RoutineRunner::stopNamed(const Component& owner, std::string_view name) {
  if (!owner.startedRoutines_) return;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    // Stopping destroys a frame and runs its locals' destructors, which may start a routine and
    // grow states_; an index and a copied pointer survive that, an iterator would not.
    auto s = states_[i];
    if (s->owner == &owner && s->name == name) stop(s);
  }
}

void RoutineRunner::stopAll(const Component& owner) {
  if (!owner.startedRoutines_) return;  // most components never start one
  for (std::size_t i = 0; i < states_.size(); ++i) {
    auto s = states_[i];
    if (s->owner == &owner) stop(s);
  }
}

bool RoutineRunner::isRunning(const Component& owner, std::string_view name) const {
  return std::any_of(states_.begin(), states_.end(), [&](const auto& s) {
    return s->owner == &owner && s->name == name && !s->cancelled;
  });
}

bool RoutineRunner::due(const Routine::WakeRule& wake) const {
  const TimeState& t = world_.time();
  // A routine that suspended in frame 10 is first considered in frame 11, whatever it waits for.
  if (t.frameCount <= wake.suspendedFrame) return false;
  // The tolerance absorbs the rounding of summed frame times (0.05 s = 3 frames of 1/60 s).
  constexpr double kTolerance = 1e-6;
  switch (wake.kind) {
    case Routine::WakeRule::Kind::Frame:
      return true;
    case Routine::WakeRule::Kind::GameTime:
      return t.time + kTolerance >= wake.wakeAt;
    case Routine::WakeRule::Kind::RealTime:
      return t.realtime + kTolerance >= wake.wakeAt;
    case Routine::WakeRule::Kind::Until:
      // An empty condition counts as met, since calling an empty std::function would throw.
      return !wake.condition || wake.condition();
  }
  return true;
}

void RoutineRunner::tick() {
  // Routines started during this pass are not in the snapshot and wait for the next.
  const std::size_t count = states_.size();
  for (std::size_t i = 0; i < count && i < states_.size(); ++i) {
    // The copy keeps the state alive while the resumed routine starts others and the vector
    // reallocates.
    std::shared_ptr<RoutineState> s = states_[i];
    if (s->cancelled || !s->handle) continue;
    if (due(s->handle.promise().wake)) resume(s);
  }
  prune();
}

void RoutineRunner::prune() {
  std::erase_if(states_, [](const auto& s) { return s->cancelled || !s->handle; });
}

}  // namespace cf
