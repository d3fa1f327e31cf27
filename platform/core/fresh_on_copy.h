#pragma once
// A member that a copied component starts afresh. Signals and subscriptions belong to one
// object: a copy of a template must not share its listeners or end its subscriptions.
//
//   cf::FreshOnCopy<cf::Signal<>> breaks;        // a copy starts with no handlers
//   cf::FreshOnCopy<cf::Subscription> reset;     // a copy starts unsubscribed

#include <utility>

namespace cf {

template <class T>
class FreshOnCopy : public T {
 public:
  FreshOnCopy() = default;
  FreshOnCopy(const FreshOnCopy&) : T() {}
  FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
  using T::operator=;
};

}  // namespace cf
