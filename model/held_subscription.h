#pragma once
// A subscription token a component holds as a member. Components are copied from inactive
// templates (course patterns, the ball), and a copy must not share its template's
// subscription: the copy of a HeldSubscription starts empty and the copy subscribes itself.

#include <utility>

#include "platform/core/subscription.h"

namespace cupfall {

class HeldSubscription {
 public:
  HeldSubscription() = default;
  HeldSubscription(const HeldSubscription&) {}
  HeldSubscription& operator=(const HeldSubscription&) { return *this; }
  HeldSubscription& operator=(cf::Subscription token) {
    token_ = std::move(token);
    return *this;
  }
  /// Ends the subscription now.
  void reset() { token_.reset(); }
  bool active() const { return token_.active(); }

 private:
  cf::Subscription token_;
};

}  // namespace cupfall
