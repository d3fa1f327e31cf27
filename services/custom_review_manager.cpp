#include "services/custom_review_manager.h"

#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/sdk/store_review.h"

namespace Vantora {

void CustomReviewManager::OnCreate() {
  // A second manager stays, unreached: the first one asks the store.
  claim_.claim(world(), *this);
}

void CustomReviewManager::StoreReview() {
  ++requests;
  cf::trace(world(), "review_request");
  startRoutine(requireRate(), "requireRate");
}

cf::Routine CustomReviewManager::requireRate() {
  auto* store = world().service<cf::StoreReviewSdk>();
  if (!store) co_return;
  // The conditions capture only `this`: the operations live in members while the routine waits.
  request_ = store->requestReviewFlow();
  co_await cf::WaitUntil{[this] { return request_->isDone; }};
  if (!request_->error.empty()) co_return;
  launch_ = store->launchReviewFlow(*request_);
  co_await cf::WaitUntil{[this] { return launch_->isDone; }};
  cf::trace(world(), "review_flow_done");
}

}  // namespace Vantora
