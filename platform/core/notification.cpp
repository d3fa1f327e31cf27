/*
 * Keeps handlers in subscription order in a State held by shared pointer, and raises them from a
 * copied list. The callback that listen gives its Subscription holds State only weakly, so running
 * it after the notification is gone does nothing.
 */
#include "platform/core/notification.h"

#include <algorithm>

namespace cf {

Subscription Notification::listen(Handler handler) {
  Token token = subscribe(std::move(handler));
  std::weak_ptr<State> state = state_;
  return Subscription([state, token] {
    if (auto alive = state.lock())
      std::erase_if(alive->entries, [&](const Entry& e) { return e.token == token; });
  });
}

Notification::Token Notification::subscribe(Handler handler, const void* owner) {
  Token token = state_->nextToken++;
  state_->entries.push_back({token, owner, std::make_shared<Handler>(std::move(handler))});
  return token;
}

void Notification::unsubscribe(Token token) {
  std::erase_if(state_->entries, [&](const Entry& e) { return e.token == token; });
}

void Notification::unsubscribeAll(const void* owner) {
  // Null marks handlers subscribed without an owner, including those from listen; matching on it
  // would remove them all.
  if (owner == nullptr) return;
  std::erase_if(state_->entries, [&](const Entry& e) { return e.owner == owner; });
}

void Notification::raise() {
  // The snapshot holds the handlers alive even if a handler unsubscribes itself mid-raise.
  std::vector<std::shared_ptr<Handler>> snapshot;
  snapshot.reserve(state_->entries.size());
  for (const Entry& e : state_->entries)
    snapshot.push_back(e.handler);
  for (const auto& handler : snapshot)
    (*handler)();
}

}  // namespace cf
