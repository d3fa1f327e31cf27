#pragma once
// An ordered list of argument-less handlers. Raising calls every handler that was subscribed
// when the raise began, in subscription order; handlers added or removed during a raise take
// effect from the next raise.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cf {

class Notification {
 public:
  using Handler = std::function<void()>;
  /// Identifies one subscription; 0 is never issued.
  using Token = std::uint64_t;

  /// Appends a handler. `owner` (optional) lets unsubscribeAll remove everything of one owner.
  Token subscribe(Handler handler, const void* owner = nullptr);
  /// Removes one subscription; an unknown token is ignored.
  void unsubscribe(Token token);
  /// Removes every subscription of `owner`.
  void unsubscribeAll(const void* owner);
  void raise();

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    Token token;
    const void* owner;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> entries_;
  Token nextToken_ = 1;
};

}  // namespace cf
