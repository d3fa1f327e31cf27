#pragma once
// Delayed work on the engine's real time, for the SDK stand-ins and the publisher's retries:
// a task runs on the main thread in the first frame whose real time has reached its moment.
// Real time keeps running while game time stands still (an interstitial on screen).
//
// Setup: world.addSystem<cf::RealTimeScheduler>(world); users reach it as a world system.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/subscription.h"
#include "platform/core/world.h"

namespace cf {

class RealTimeScheduler : public WorldSystem {
 public:
  explicit RealTimeScheduler(World& world) : world_(world) {}

  /// Runs `task` once, `seconds` of real time from now, unless the token ended first.
  [[nodiscard]] Subscription after(double seconds, std::function<void()> task);
  /// Runs `task` once, `seconds` of real time from now; for other systems of the same world,
  /// which live exactly as long as the scheduler.
  void schedule(double seconds, std::function<void()> task);
  /// Real seconds since the world started.
  double now() const { return world_.time().realtime; }
  std::size_t pending() const { return tasks_.size(); }

  int systemOrder() const override { return -100; }
  void beginFrame() override;

 private:
  struct Task {
    double due;
    std::uint64_t order;
    std::shared_ptr<std::function<void()>> run;
  };
  World& world_;
  std::vector<Task> tasks_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace cf
