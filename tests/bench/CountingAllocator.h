#pragma once
// The benchmarks' count of heap allocations: this replaces the global
// operator new of the program that includes it, so include it in exactly
// one file of a benchmark program. Only C++ new is counted; SDL and Mesa
// allocate with malloc.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The counting allocator pairs malloc with free itself; GCC cannot see that
// through inlined delete expressions and warns at every one of them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace bench {
inline std::atomic<long> allocations{0};
/// Allocations with operator new since the program started.
inline long allocationCount() { return allocations.load(std::memory_order_relaxed); }
} // namespace bench

void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
