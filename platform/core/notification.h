#pragma once
// An ordered list of argument-less handlers. Raising calls every handler that was subscribed
// when the raise began, in subscription order; handlers added or removed during a raise take
// effect from the next raise.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/subscription.h"

namespace cf {

class Notification {
 public:
  using Handler = std::function<void()>;
  /// Identifies one subscription; 0 is never issued.
  using Token = std::uint64_t;

  Notification() = default;
  /// A copy (as when a template object is copied) starts with the same handlers; tokens of
  /// the original do not end them.
  Notification(const Notification& other) : state_(std::make_shared<State>(*other.state_)) {}
  Notification& operator=(const Notification& other) {
    if (this != &other) state_ = std::make_shared<State>(*other.state_);
    return *this;
  }

  /// Appends a handler for as long as the returned token lives; the token may outlive this
  /// notification.
  [[nodiscard]] Subscription listen(Handler handler);
  /// Appends a handler. `owner` (optional) lets unsubscribeAll remove everything of one owner.
  Token subscribe(Handler handler, const void* owner = nullptr);
  /// Removes one subscription; an unknown token is ignored.
  void unsubscribe(Token token);
  /// Removes every subscription of `owner`.
  void unsubscribeAll(const void* owner);
  void raise();

  std::size_t size() const { return state_->entries.size(); }
  bool empty() const { return state_->entries.empty(); }

 private:
  struct Entry {
    Token token;
    const void* owner;
    std::shared_ptr<Handler> handler;
  };
  struct State {
    std::vector<Entry> entries;
    Token nextToken = 1;
  };
  // Shared so that a token can tell whether its notification still exists.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace cf
