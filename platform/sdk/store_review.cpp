/*
 * Imitates the store's review calls with operations that the world's scheduler completes later.
 * The caller and the scheduled task share each operation, so it completes even if the caller has
 * let go of it.
 */
#include "platform/sdk/store_review.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/sdk/real_time_scheduler.h"

namespace cf {

namespace {
RealTimeScheduler& schedulerOf(World& world) {
  auto* s = world.system<RealTimeScheduler>();
  return s ? *s : world.addSystem<RealTimeScheduler>(world);
}
}  // namespace

StoreReviewSdk::StoreReviewSdk(World& world, StoreReviewSettings settings)
    : world_(world), settings_(settings) {}

std::shared_ptr<ReviewOperation> StoreReviewSdk::requestReviewFlow() {
  ++requests_;
  auto op = std::make_shared<ReviewOperation>();
  // Read at request time, so changing the setting affects later requests only.
  bool fail = settings_.failRequests;
  schedulerOf(world_).schedule(settings_.requestSeconds, [op, fail] {
    if (fail) op->error = "the review service is not available";
    op->isDone = true;
  });
  return op;
}

std::shared_ptr<ReviewOperation> StoreReviewSdk::launchReviewFlow(const ReviewOperation&) {
  ++launches_;
  log::info("store review: the store would now decide whether to ask for a rating");
  auto op = std::make_shared<ReviewOperation>();
  // A launch ends without an error whatever the request held, since the argument is not looked at.
  schedulerOf(world_).schedule(settings_.launchSeconds, [op] { op->isDone = true; });
  return op;
}

}  // namespace cf
