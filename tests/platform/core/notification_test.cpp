// Notifications call the handlers subscribed when the raise began, in subscription order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/notification.h"
#include "platform/core/random.h"
#include "platform/core/signal.h"

namespace cf {
namespace {

// Handlers append to a local string, counter or vector, which the tests compare after each raise
// to see who was called and in what order. Subscribing or unsubscribing by token during a
// Notification's raise counts from the next raise, while ending a Subscription to a Signal counts
// within the running one. The random generator is tested here as well, for the ends of its ranges
// and for draws that repeat with the seed.
TEST(Notification, CallsHandlersInSubscriptionOrder) {
  Notification n;
  std::string calls;
  n.subscribe([&] { calls += "a"; });
  auto b = n.subscribe([&] { calls += "b"; });
  n.subscribe([&] { calls += "c"; });
  n.raise();
  n.unsubscribe(b);
  n.raise();
  EXPECT_EQ(calls, "abcac");
}

TEST(Notification, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
  Notification n;
  std::string calls;
  // Declared ahead of the first handler, which captures it by reference and reads the token only
  // when raised, after the second subscribe has set it.
  Notification::Token later = 0;
  n.subscribe([&] {
    calls += "a";
    n.unsubscribe(later);                  // removed during the raise: still called now
    n.subscribe([&] { calls += "new"; });  // added during the raise: not called now
  });
  later = n.subscribe([&] { calls += "b"; });
  n.raise();
  EXPECT_EQ(calls, "ab");
  calls.clear();
  n.raise();
  // The first raise added one "new" handler, which runs now; the one added during this raise has
  // to wait again.
  EXPECT_EQ(calls, "anew");
}

TEST(Notification, AHandlerMayUnsubscribeItself) {
  Notification n;
  int calls = 0;
  Notification::Token self = 0;
  self = n.subscribe([&] {
    ++calls;
    n.unsubscribe(self);
  });
  n.raise();
  n.raise();
  EXPECT_EQ(calls, 1);
}

TEST(Notification, UnsubscribeAllRemovesOneOwnersHandlers) {
  Notification n;
  int owner1 = 0, owner2 = 0;
  std::string calls;
  // Owners are told apart by address, as both ints hold 0.
  n.subscribe([&] { calls += "1"; }, &owner1);
  n.subscribe([&] { calls += "2"; }, &owner2);
  n.subscribe([&] { calls += "1"; }, &owner1);
  n.unsubscribeAll(&owner1);
  n.raise();
  EXPECT_EQ(calls, "2");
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
  // 4000 draws over four values average 1000 each, so 800 leaves room for chance.
  for (int count : seen)
    EXPECT_GT(count, 800);
  // An empty or reversed range gives back its minimum.
  EXPECT_EQ(r.range(3, 3), 3);
  EXPECT_EQ(r.range(3, 1), 3);
}

TEST(Random, FloatRangeIncludesBothEnds) {
  Random r(7);
  float lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    float v = r.range(0.2f, 0.4f);
    ASSERT_GE(v, 0.2f);
    ASSERT_LE(v, 0.4f);
    lo = std::min(lo, r.value());
    hi = std::max(hi, r.value());
  }
  // With 200000 draws about 20 should fall within 1e-4 of each end.
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1 - 1e-4f);
}

TEST(Random, SameSeedSameDraws) {
  Random a(123), b(123), c(124);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    int x = a.range(0, 1000);
    // Both generators draw once per pass, which keeps them in step.
    EXPECT_EQ(x, b.range(0, 1000));
    differs |= x != c.range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(Subscription, EndsWithItsTokenAndMayOutliveTheSource) {
  int calls = 0;
  auto note = std::make_unique<Notification>();
  Subscription sub = note->listen([&] { ++calls; });
  note->raise();
  {
    // The move takes the subscription out of sub, and the end of this block ends it, so the third
    // raise adds nothing to the two calls.
    Subscription moved = std::move(sub);
    EXPECT_FALSE(sub.active());
    note->raise();
  }
  note->raise();
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(note->empty());

  Subscription late = note->listen([&] { ++calls; });
  note.reset();
  late.reset();  // the notification has gone: nothing to touch
  EXPECT_FALSE(late.active());
}

TEST(Signal, HandlerEndedDuringARaiseIsNotCalled) {
  Signal<int> signal;
  std::vector<int> seen;
  Subscription second;
  Subscription first = signal.subscribe([&](int v) {
    seen.push_back(v);
    second.reset();  // as when the first handler destroys the second subscriber
  });
  second = signal.subscribe([&](int v) { seen.push_back(-v); });
  signal.raise(7);
  signal.raise(8);
  // Ending the second subscription during the raise of 7 keeps -7 out, although that handler was
  // subscribed when the raise began.
  EXPECT_EQ(seen, (std::vector<int>{7, 8}));
  auto owned = std::make_unique<Signal<int>>();
  Subscription outlives = owned->subscribe([](int) {});
  owned.reset();
}

}  // namespace
}  // namespace cf
