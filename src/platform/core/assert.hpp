// Checks for programmer errors: a broken precondition or invariant of the code, never a fault of content or saves
// (those warn and fall back).
//
//   DW_ASSERT(condition, message)
//
// The condition is always evaluated; the message (anything convertible to std::string_view, e.g. an fmt::format
// result) only when it fails. What a failure does is decided at run time:
//   stop  print "FILE:LINE: assertion failed: CONDITION: MESSAGE" to standard error and abort. The default in builds
//         without NDEBUG and in sanitizer and fuzzing builds; the test programs switch to it at start-up.
//   log   write the same line to the log as an error and carry on past the check (the caller then takes its safe
//         way out where it has one). The default of release builds, so a player's game keeps running.
#pragma once

#include <string_view>

namespace dw {

enum class AssertFailure { stop, log };

AssertFailure assertFailure();
// Returns the previous setting.
AssertFailure setAssertFailure(AssertFailure mode);

namespace detail {
void assertFailed(const char* condition, std::string_view message, const char* file, int line);
}  // namespace detail

}  // namespace dw

#define DW_ASSERT(condition, message)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::dw::detail::assertFailed(#condition, (message), __FILE__, __LINE__);                                     \
    } while (0)
