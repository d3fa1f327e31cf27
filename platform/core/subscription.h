#pragma once
// A move-only token for one subscription: the subscription ends when the token is reset,
// reassigned or destroyed. Hold it as a member of the subscriber so that no handler outlives
// its owner.

#include <functional>
#include <utility>

namespace cf {

class Subscription {
 public:
  Subscription() = default;
  /// `cancel` ends the subscription; it must be safe to call after the source has gone.
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  /// Ends the subscription now; a second reset does nothing.
  void reset() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  /// True until the subscription has been ended through this token.
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace cf
