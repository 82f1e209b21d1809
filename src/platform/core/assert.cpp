#include "platform/core/assert.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/log.hpp"

namespace dw {

namespace {

#if !defined(NDEBUG) || defined(DESKWORK_ASSERTS_STOP)
AssertFailure currentMode = AssertFailure::stop;
#else
AssertFailure currentMode = AssertFailure::log;
#endif

}  // namespace

AssertFailure assertFailure() { return currentMode; }

AssertFailure setAssertFailure(AssertFailure mode) {
    AssertFailure previous = currentMode;
    currentMode = mode;
    return previous;
}

namespace detail {

void assertFailed(const char* condition, std::string_view message, const char* file, int line) {
    std::string text = fmt::format("{}:{}: assertion failed: {}: {}", file, line, condition, message);
    if (currentMode == AssertFailure::log) {
        log::error("{}", text);
        return;
    }
    // Straight to standard error: a test's log capture must not swallow the reason for the abort.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail

}  // namespace dw
