#pragma once
// Signals and subscriptions of a component are not copied with it: a copy of a template object
// starts with no listeners and no subscriptions of its own, and makes them when it goes live.

#include <utility>

namespace cupfall {

/// `T` that a copy or a copy-assignment leaves default-made; moves still move.
template <class T>
struct FreshOnCopy : T {
  FreshOnCopy() = default;
  FreshOnCopy(const FreshOnCopy&) : T() {}
  FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
  template <class U>
  FreshOnCopy& operator=(U&& value) {
    T::operator=(std::forward<U>(value));
    return *this;
  }
};

}  // namespace cupfall
