// Signals call the handlers subscribed when the raise began that are still subscribed, in
// subscription order; the random draws repeat from a seed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/signal.h"

namespace cf {
namespace {

TEST(Signal, CallsHandlersInSubscriptionOrder) {
  Signal<> signal;
  std::string calls;
  Subscription a = signal.subscribe([&] { calls += "a"; });
  Subscription b = signal.subscribe([&] { calls += "b"; });
  Subscription c = signal.subscribe([&] { calls += "c"; });
  signal.raise();
  b.reset();
  signal.raise();
  EXPECT_EQ(calls, "abcac");
}

TEST(Signal, HandlerAddedDuringARaiseIsCalledFromTheNextRaise) {
  Signal<> signal;
  std::string calls;
  Subscription added;
  Subscription first = signal.subscribe([&] {
    calls += "a";
    // The guard keeps it to one added handler. The second raise calls the first handler and then
    // the new one, so the text grows from "a" to "aanew".
    if (!added.active()) added = signal.subscribe([&] { calls += "new"; });
  });
  signal.raise();
  EXPECT_EQ(calls, "a");
  signal.raise();
  EXPECT_EQ(calls, "aanew");
}

TEST(Signal, AHandlerMayEndItsOwnSubscription) {
  Signal<> signal;
  int calls = 0;
  Subscription self;
  // The token is filled only when subscribe returns, so the handler captures it by reference and
  // finds its own subscription there once it runs.
  self = signal.subscribe([&] {
    ++calls;
    self.reset();
  });
  signal.raise();
  signal.raise();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(signal.size(), 0u);
}

TEST(Signal, HandlerEndedDuringARaiseIsNotCalled) {
  Signal<int> signal;
  std::vector<int> seen;
  // Declared before the first handler so that its lambda can name it, and filled before the raise.
  // Had the second handler run, -7 would stand in seen.
  Subscription second;
  Subscription first = signal.subscribe([&](int v) {
    seen.push_back(v);
    second.reset();  // as when the first handler destroys the second subscriber
  });
  second = signal.subscribe([&](int v) { seen.push_back(-v); });
  signal.raise(7);
  signal.raise(8);
  EXPECT_EQ(seen, (std::vector<int>{7, 8}));
  auto owned = std::make_unique<Signal<int>>();
  // This token is destroyed at the end of the test, after its signal, so its destructor must cope
  // with a source that is gone.
  Subscription outlives = owned->subscribe([](int) {});
  owned.reset();
}

TEST(Subscription, EndsWithItsTokenAndMayOutliveTheSource) {
  int calls = 0;
  auto signal = std::make_unique<Signal<>>();
  Subscription sub = signal->subscribe([&] { ++calls; });
  signal->raise();
  {
    Subscription moved = std::move(sub);
    EXPECT_FALSE(sub.active());
    signal->raise();
  }
  // The subscription ended when moved left scope, so this raise adds nothing and the count stays
  // at 2.
  signal->raise();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(signal->size(), 0u);

  Subscription late = signal->subscribe([&] { ++calls; });
  signal.reset();
  late.reset();  // the signal has gone: nothing to touch
  EXPECT_FALSE(late.active());
}

TEST(Random, IntegerRangeExcludesTheMaximumAndCoversTheRest) {
  Random r(42);
  std::vector<int> seen(4, 0);
  for (int i = 0; i < 4000; ++i) {
    int v = r.range(5, 9);
    ASSERT_GE(v, 5);
    ASSERT_LT(v, 9);
    ++seen[static_cast<std::size_t>(v - 5)];
  }
  // Four values share 4000 draws, about 1000 each, so 800 leaves room for chance; the fixed seed
  // makes the outcome repeat.
  for (int count : seen)
    EXPECT_GT(count, 800);
  // An empty or reversed range gives back its first argument.
  EXPECT_EQ(r.range(3, 3), 3);
  EXPECT_EQ(r.range(3, 1), 3);
}

TEST(Random, FloatRangeIncludesBothEnds) {
  Random r(7);
  // Each starts at the opposite end so that draws can replace it. Of 200000 even draws, about 20
  // should fall within 1e-4 of each end.
  float lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    float v = r.range(0.2f, 0.4f);
    ASSERT_GE(v, 0.2f);
    ASSERT_LE(v, 0.4f);
    lo = std::min(lo, r.value());
    hi = std::max(hi, r.value());
  }
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1 - 1e-4f);
}

TEST(Random, SameSeedSameDraws) {
  Random a(123), b(123), c(124);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    int x = a.range(0, 1000);
    EXPECT_EQ(x, b.range(0, 1000));
    differs |= x != c.range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace cf
