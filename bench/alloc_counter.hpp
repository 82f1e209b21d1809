// Replaces the global allocation functions of a benchmark executable with counting ones, so a benchmark can show
// that its steady state allocates nothing. Include from exactly one file of the executable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

inline std::size_t g_allocations = 0;
inline std::size_t g_allocatedBytes = 0;

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // malloc/free behind replaced new/delete is the point
#endif

void* operator new(std::size_t n) {
    ++g_allocations;
    g_allocatedBytes += n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Aligned forms too (the sparse trees' branch blocks use them).
void* operator new(std::size_t n, std::align_val_t a) {
    ++g_allocations;
    g_allocatedBytes += n;
    std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
// The no-throw and array forms as well, so that every allocation and its release go through the same pair (a
// sanitizer's own operator new would otherwise meet this file's free).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    g_allocatedBytes += n;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
