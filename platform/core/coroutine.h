#pragma once
// The standard coroutine support. The browser toolchain's C++ library still keeps it under
// std::experimental; the names are brought into std there, so routines read the same on both.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
