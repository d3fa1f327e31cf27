#include "services/custom_review_manager.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace Vantora {

void CustomReviewManager::OnCreate() {
  if (!claimInstance()) object().removeComponent(*this);
}

void CustomReviewManager::StoreReview() {
  ++requests;
  cf::trace(world(), "review_request");
}

}  // namespace Vantora
