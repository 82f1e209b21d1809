// The one place that includes the coroutine header, so the web build can map it onto the experimental one.
#pragma once

#if defined(DESKWORK_EXPERIMENTAL_COROUTINE) ||                                                                        \
    (defined(__clang__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000)
#include <experimental/coroutine>
namespace dw::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace dw::coro
#else
#include <coroutine>
namespace dw::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace dw::coro
#endif
