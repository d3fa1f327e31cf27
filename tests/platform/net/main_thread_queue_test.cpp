// The main-thread queue: work posted from other threads runs inside the frame, on the main
// thread, at the point after the systems' beginFrame.

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/world.h"

namespace {

// Writes its hooks into the caller's list, so the position of posted work between them can be read
// off. The list must outlive the world's steps.
struct Marker : cf::WorldSystem {
  std::vector<std::string>* order;
  explicit Marker(std::vector<std::string>* o) : order(o) {}
  void beginFrame() override { order->push_back("beginFrame"); }
  void lateUpdate() override { order->push_back("lateUpdate"); }
};

TEST(MainThreadQueue, WorkFromAnotherThreadRunsOnTheMainThreadAfterBeginFrame) {
  cf::World world;
  std::vector<std::string> order;
  world.addSystem<Marker>(&order);
  std::thread::id ranOn;
  std::thread worker([&] {
    world.mainThread().post([&] {
      ranOn = std::this_thread::get_id();
      order.push_back("posted");
    });
  });
  // Joining first guarantees that the task is queued before the step, and that order is not
  // touched by two threads at once.
  worker.join();
  EXPECT_TRUE(order.empty()) << "nothing runs before the frame";
  world.step(0.016f);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(order, (std::vector<std::string>{"beginFrame", "posted", "lateUpdate"}));
}

TEST(MainThreadQueue, TasksPostedByATaskWaitForTheNextFrame) {
  cf::World world;
  int runs = 0;
  world.mainThread().post([&] {
    ++runs;
    world.mainThread().post([&] { ++runs; });
  });
  // A queue that kept draining until empty would run the inner task in this step as well and give
  // 2. A task that reposts itself would then never let the frame end.
  world.step(0.016f);
  EXPECT_EQ(runs, 1);
  world.step(0.016f);
  EXPECT_EQ(runs, 2);
}

TEST(MainThreadQueue, ManyThreadsPostingLoseNothing) {
  cf::World world;
  // A plain int is enough, because the increments run in the step on this thread; the workers only
  // post.
  int runs = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i)
        world.mainThread().post([&] { ++runs; });
    });
  // All 4 * 1000 posts are finished before the single step, which must then run every one of them.
  for (auto& t : threads)
    t.join();
  world.step(0.016f);
  EXPECT_EQ(runs, 4000);
}

}  // namespace
