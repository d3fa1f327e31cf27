#pragma once
// The store's in-app review API as a stand-in: asking for a review flow and launching it are
// asynchronous operations that complete a little later on the main thread; the request can be
// made to fail. Whether a rating dialog would appear is the store's decision; on desktop the
// launch is only logged.
//
// Setup: world.emplaceService<cf::StoreReviewSdk>(world, settings).

#include <memory>
#include <string>

namespace cf {

class World;

/// An operation of the review API; done once `isDone`, failed when `error` is not empty.
struct ReviewOperation {
  bool isDone = false;
  std::string error;
};

struct StoreReviewSettings {
  double requestSeconds = 0.3;  ///< until the request for a review flow completes
  double launchSeconds = 0.5;   ///< until a launched flow completes
  bool failRequests = false;    ///< every request reports an error
};

class StoreReviewSdk {
 public:
  StoreReviewSdk(World& world, StoreReviewSettings settings = {});

  /// Asks the store for a review flow.
  std::shared_ptr<ReviewOperation> requestReviewFlow();
  /// Launches the flow a successful request returned.
  std::shared_ptr<ReviewOperation> launchReviewFlow(const ReviewOperation& request);

  int requests() const { return requests_; }
  int launches() const { return launches_; }
  StoreReviewSettings& settings() { return settings_; }

 private:
  World& world_;
  StoreReviewSettings settings_;
  int requests_ = 0;
  int launches_ = 0;
};

}  // namespace cf
