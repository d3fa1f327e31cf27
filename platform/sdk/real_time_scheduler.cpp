/*
 * Keeps delayed tasks in an unsorted list and runs the due ones in beginFrame. Each task function
 * is shared with its entry, so a token can empty it without searching the list.
 */
#include "platform/sdk/real_time_scheduler.h"

#include <algorithm>

namespace cf {

Subscription RealTimeScheduler::after(double seconds, std::function<void()> task) {
  auto run = std::make_shared<std::function<void()>>(std::move(task));
  // A negative delay counts as zero. A cancelled task keeps its entry, and is counted by
  // pending(), until its time comes.
  tasks_.push_back({now() + std::max(0.0, seconds), nextOrder_++, run});
  std::weak_ptr<std::function<void()>> weak = run;
  return Subscription([weak] {
    if (auto r = weak.lock()) *r = nullptr;
  });
}

void RealTimeScheduler::schedule(double seconds, std::function<void()> task) {
  auto run = std::make_shared<std::function<void()>>(std::move(task));
  tasks_.push_back({now() + std::max(0.0, seconds), nextOrder_++, run});
}

void RealTimeScheduler::beginFrame() {
  // Tasks added by a task wait for the next frame.
  std::vector<Task> due;
  double t = now();
  // Moves due tasks to the tail, so they leave tasks_ before any of them runs and can add new
  // ones.
  auto split = std::stable_partition(tasks_.begin(), tasks_.end(),
                                     [t](const Task& task) { return task.due > t + 1e-9; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(tasks_.end()));
  tasks_.erase(split, tasks_.end());
  std::sort(due.begin(), due.end(), [](const Task& a, const Task& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (auto& task : due)
    if (*task.run) (*task.run)();
}

}  // namespace cf
