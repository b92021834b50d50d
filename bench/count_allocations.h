// Counts every allocation of the process, to show that warmed-up frames and
// steps make none. Replaces the global operator new, so include it in
// exactly one file of a benchmark binary.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// GCC takes the counting operators below for a mismatched pair once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace siren::bench {
inline std::atomic<long long> allocations{0};
}  // namespace siren::bench

void* operator new(std::size_t size) {
    siren::bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    siren::bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
