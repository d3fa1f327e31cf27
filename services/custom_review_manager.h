#pragma once
// The store's in-app review request. For now the request goes to the run trace; the store
// review flow arrives with the start-up scene work.

#include "platform/core/component.h"
#include "platform/core/single_instance.h"

namespace Vantora {

class CustomReviewManager : public cf::ComponentOf<CustomReviewManager>,
                            public cf::SingleInstance<CustomReviewManager> {
 public:
  void OnCreate() override;
  /// Asks the store to show its review prompt.
  void StoreReview();
  int requests = 0;  // how many times the review was asked for in this run
};

}  // namespace Vantora
