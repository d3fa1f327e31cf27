// The review request after the stage shown as 10: the store's flow, or a quiet end on error.

#include <functional>

#include "platform/core/trace.h"
#include "platform/sdk/store_review.h"
#include "services/custom_review_manager.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

class Review : public ServicesFixture {
 protected:
  /// A world on `configure`'s settings, a review manager in it, one request and the half
  /// second the store takes to answer: the store's record of it.
  cf::StoreReviewSdk& requestReview(
      std::function<void(Vantora::PublisherRuntimeOptions&)> configure = {}) {
    makeWorld(std::move(configure));
    review = &world->create("Review").addComponent<Vantora::CustomReviewManager>();
    steps(1);
    review->StoreReview();
    steps(30);
    return *world->service<cf::StoreReviewSdk>();
  }
  Vantora::CustomReviewManager* review = nullptr;
};

TEST_F(Review, ARequestThatWorksLaunchesTheFlow) {
  cf::StoreReviewSdk& store = requestReview();
  EXPECT_EQ(store.requests(), 1);
  EXPECT_EQ(store.launches(), 1);
  EXPECT_FALSE(review->isRoutineRunning("requireRate"));
}

TEST_F(Review, AFailedRequestEndsQuietly) {
  cf::StoreReviewSdk& store =
      requestReview([](Vantora::PublisherRuntimeOptions& o) { o.settings.reviewFails = true; });
  EXPECT_EQ(store.requests(), 1);
  EXPECT_EQ(store.launches(), 0);
  EXPECT_FALSE(review->isRoutineRunning("requireRate"));
  for (const auto& line : log.lines())
    EXPECT_NE(line.level, cf::LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace cupfall::testing
