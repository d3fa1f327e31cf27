#pragma once
// Timed routines: C++20 coroutines started on a component, so that a routine reads like the
// behaviour in order. A member routine of some component:
//
//   cf::Routine blinkTwice() {
//     for (int i = 0; i < 2; ++i) {
//       light->setActive(false);
//       co_await cf::Wait{0.25f};  // a quarter of a game second
//       light->setActive(true);
//       co_await cf::Wait{0.25f};
//     }
//   }
//
//   blinking_ = startRoutine(blinkTwice());  // a RoutineHandle; stopRoutine(blinking_) ends it
//
// A routine runs at once up to its first wait when started. Every wait lasts at least until the
// next frame's routine pass. Game-time waits stand still at time scale 0; real-time waits do
// not. A routine ends when it returns, when its component stops it, or when the component's
// object is deactivated (or destroyed).

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/core/coroutine.h"

namespace cf {

class Component;
class World;

/// Wait `seconds` of game time.
struct Wait {
  float seconds = 0;
};
/// Wait `seconds` of real time, unaffected by the time scale.
struct WaitRealtime {
  float seconds = 0;
};
/// Wait until the next frame.
struct NextFrame {};
inline constexpr NextFrame nextFrame{};
/// Wait until `condition` holds, tested once per frame.
struct WaitUntil {
  std::function<bool()> condition;
};

struct RoutineState;

/// The return type of a timed routine.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WakeRule {
    enum class Kind { Frame, GameTime, RealTime, Until } kind = Kind::Frame;
    double wakeAt = 0;
    std::function<bool()> condition;
    std::uint64_t suspendedFrame = 0;
  };

  struct promise_type {
    World* world = nullptr;
    WakeRule wake;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Awaiter {
      promise_type* promise;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(Wait w);
    Awaiter await_transform(WaitRealtime w);
    Awaiter await_transform(NextFrame);
    Awaiter await_transform(WaitUntil w);
  };

  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

 private:
  friend class RoutineRunner;
  explicit Routine(Handle h) : handle_(h) {}
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }
  Handle handle_;
};

/// Refers to one started routine; empty or stale handles are harmless.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool running() const;

 private:
  friend class RoutineRunner;
  friend class Component;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  std::weak_ptr<RoutineState> state_;
};

struct RoutineState {
  Routine::Handle handle;
  Component* owner = nullptr;
  std::string name;
  bool running = false;
  bool cancelled = false;
};

/// Owned by the world: resumes routines once per frame, after the per-frame updates.
class RoutineRunner {
 public:
  explicit RoutineRunner(World& world) : world_(world) {}
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  RoutineHandle start(Component& owner, Routine routine, std::string name);
  void stop(const std::shared_ptr<RoutineState>& state);
  void stopNamed(const Component& owner, std::string_view name);
  void stopAll(const Component& owner);
  bool isRunning(const Component& owner, std::string_view name) const;
  /// Resumes every routine whose wait is over. Routines started during the pass wait for the next.
  void tick();
  std::size_t count() const { return states_.size(); }

 private:
  bool due(const Routine::WakeRule& wake) const;
  void resume(const std::shared_ptr<RoutineState>& state);
  void finish(RoutineState& state);
  void prune();

  World& world_;
  std::vector<std::shared_ptr<RoutineState>> states_;
};

}  // namespace cf
