#pragma once
// The main-thread dispatch queue: other threads (an SDK's worker, the HTTP client) post work
// here, and the frame runs it on the main thread at one fixed point of the frame order, right
// after the systems' beginFrame. Owned by the world: world.mainThread().

#include <functional>
#include <mutex>
#include <vector>

namespace cf {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  /// Adds a task to run on the main thread at the next drain. Safe from any thread.
  void post(Task task);
  /// Runs every task posted before the drain began, oldest first; tasks they post wait for the
  /// next drain. Main thread only.
  void drain();
  /// Tasks waiting for the next drain.
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Task> tasks_;
};

}  // namespace cf
