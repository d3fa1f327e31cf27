#pragma once
// A typed notification for SDK stand-ins and services: handlers receive arguments and are held
// only by move-only tokens. A handler whose token ends during a raise is not called afterwards,
// so a subscriber destroyed by an earlier handler is never reached.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/subscription.h"

namespace cf {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  /// Appends a handler for as long as the returned token lives; the token may outlive the signal.
  [[nodiscard]] Subscription subscribe(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
    slots_->push_back(slot);
    std::weak_ptr<Slots> slots = slots_;
    return Subscription([slots, slot] {
      slot->live = false;
      if (auto list = slots.lock()) std::erase(*list, slot);
    });
  }

  /// Calls the handlers subscribed when the raise began that are still subscribed, in order.
  void raise(const Args&... args) {
    auto snapshot = *slots_;
    for (const auto& slot : snapshot)
      if (slot->live) slot->handler(args...);
  }

  std::size_t size() const { return slots_->size(); }

 private:
  struct Slot {
    Handler handler;
    bool live;
  };
  using Slots = std::vector<std::shared_ptr<Slot>>;
  std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

}  // namespace cf
