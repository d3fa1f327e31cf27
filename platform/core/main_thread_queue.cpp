/*
 * Collects tasks under a mutex until drain takes the whole batch and runs it in posting order.
 */
#include "platform/core/main_thread_queue.h"

namespace cf {

void MainThreadQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

void MainThreadQueue::drain() {
  std::vector<Task> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping lets the tasks run without the lock, so a task can call post without deadlocking.
    batch.swap(tasks_);
  }
  for (auto& task : batch)
    task();
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace cf
