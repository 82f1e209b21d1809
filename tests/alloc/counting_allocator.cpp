// The one file of this executable that replaces the global allocation functions.
#include "alloc/counting_allocator.hpp"

#include "../../bench/alloc_counter.hpp"

namespace alloc_testing {
std::size_t allocationsSoFar() { return g_allocations; }
std::size_t bytesAllocatedSoFar() { return g_allocatedBytes; }
}  // namespace alloc_testing
