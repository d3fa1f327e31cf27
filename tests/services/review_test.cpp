// The review request after the stage shown as 10: the store's flow, or a quiet end on error.

#include "platform/core/trace.h"
#include "platform/sdk/store_review.h"
#include "services/custom_review_manager.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

class Review : public ServicesFixture {
 protected:
  Vantora::CustomReviewManager& manager() {
    auto& o = world->create("Review");
    return o.addComponent<Vantora::CustomReviewManager>();
  }
};

TEST_F(Review, ARequestThatWorksLaunchesTheFlow) {
  makeWorld();
  auto& review = manager();
  steps(1);
  review.StoreReview();
  steps(30);
  auto* store = world->service<cf::StoreReviewSdk>();
  EXPECT_EQ(store->requests(), 1);
  EXPECT_EQ(store->launches(), 1);
  EXPECT_FALSE(review.isRoutineRunning("requireRate"));
}

TEST_F(Review, AFailedRequestEndsQuietly) {
  makeWorld([](Vantora::PublisherRuntimeOptions& o) { o.settings.reviewFails = true; });
  auto& review = manager();
  steps(1);
  review.StoreReview();
  steps(30);
  auto* store = world->service<cf::StoreReviewSdk>();
  EXPECT_EQ(store->requests(), 1);
  EXPECT_EQ(store->launches(), 0);
  EXPECT_FALSE(review.isRoutineRunning("requireRate"));
  for (const auto& line : log.lines())
    EXPECT_NE(line.level, cf::LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace cupfall::testing
