#include "platform/core/notification.h"

#include <algorithm>

namespace cf {

Notification::Token Notification::subscribe(Handler handler, const void* owner) {
  Token token = nextToken_++;
  entries_.push_back({token, owner, std::make_shared<Handler>(std::move(handler))});
  return token;
}

void Notification::unsubscribe(Token token) {
  std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void Notification::unsubscribeAll(const void* owner) {
  if (owner == nullptr) return;
  std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void Notification::raise() {
  // The snapshot holds the handlers alive even if a handler unsubscribes itself mid-raise.
  std::vector<std::shared_ptr<Handler>> snapshot;
  snapshot.reserve(entries_.size());
  for (const Entry& e : entries_)
    snapshot.push_back(e.handler);
  for (const auto& handler : snapshot)
    (*handler)();
}

}  // namespace cf
