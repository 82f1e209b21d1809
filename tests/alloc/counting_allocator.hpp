// The allocation count of this executable, whose global allocator counts every allocation (see the .cpp). Tests
// that need it live in tests/alloc/, built apart from the other tests so that only they run with it.
#pragma once

#include <cstddef>

namespace alloc_testing {
// Allocations through operator new since the process started.
std::size_t allocationsSoFar();
// Bytes requested through operator new since the process started (frees are not subtracted).
std::size_t bytesAllocatedSoFar();
}  // namespace alloc_testing
