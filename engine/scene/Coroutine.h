// C++20 coroutines through <coroutine>, or <experimental/coroutine> where the standard library
// has only that (libc++ 13 in the web build).
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace lootline::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace lootline::co
#else
#include <experimental/coroutine>
namespace lootline::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace lootline::co
#endif
