#pragma once
// The store's in-app review request: asks the store's review API for a review flow and, when
// that works, launches it. A failed request ends quietly; whether a rating dialog appears is
// the store's decision.
//
// The first review manager created in a world is its world service:
// world.service<CustomReviewManager>(), null while the world's scene holds none (a scene
// without the publisher layer asks for no review).

#include <memory>

#include "platform/core/component.h"
#include "services/service_claim.h"

namespace cf {
struct ReviewOperation;
}

namespace Vantora {

class CustomReviewManager : public cf::ComponentOf<CustomReviewManager> {
 public:
  void OnCreate() override;
  /// Starts the review routine (requireRate).
  void StoreReview();
  int requests = 0;  ///< how many times the review was asked for in this run

 private:
  cf::Routine requireRate();
  ServiceClaim<CustomReviewManager> claim_;
  std::shared_ptr<cf::ReviewOperation> request_;
  std::shared_ptr<cf::ReviewOperation> launch_;
};

}  // namespace Vantora
