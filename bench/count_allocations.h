// Counts the allocations of the game's thread (the process's main thread),
// to show that warmed-up frames and steps make none; those of every other
// thread (the download worker) are counted apart, so a transfer finishing
// mid-frame is not taken for the frame's. Replaces the global operator new,
// so include it in exactly one file of a benchmark binary. While `tracing` is set, each
// allocation also writes its stack to stderr ("ALLOC size", frames, "END"),
// after `traceWhere` the first time; read the frames with
// addr2line -f -C -e BINARY OFFSET.
#pragma once

#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime defines the global operator new itself: there the
// benchmarks run without counting (kCounted says so).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SIREN_BENCH_NO_COUNTING 1
#endif
#endif

// GCC takes the counting operators below for a mismatched pair once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace siren::bench {
#ifdef SIREN_BENCH_NO_COUNTING
inline constexpr bool kCounted = false;
#else
inline constexpr bool kCounted = true;
#endif
inline std::atomic<long long> allocations{0};       // the main thread's
inline std::atomic<long long> otherAllocations{0};  // every other thread's
inline std::atomic<bool> tracing{false};
inline char traceWhere[64];  // e.g. "level 3 frame 931"; written once per tracing
inline bool traceWhereWritten = false;

// Off while it writes: backtrace() may allocate the first time.
inline void TraceAllocation(std::size_t size) {
    if (!tracing.exchange(false, std::memory_order_relaxed)) return;
    if (!traceWhereWritten) {
        traceWhereWritten = true;
        std::fprintf(stderr, "AT %s\n", traceWhere);
    }
    void* frames[40];
    const int n = backtrace(frames, 40);
    char line[48];
    const int length = std::snprintf(line, sizeof line, "ALLOC %zu\n", size);
    (void)!write(STDERR_FILENO, line, size_t(length));
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    (void)!write(STDERR_FILENO, "END\n", 4);
    tracing.store(true, std::memory_order_relaxed);
}
// The main thread's id is the process's; asked once per thread, since a
// system call in every allocation would weigh on the timed benchmarks.
inline bool OnMainThread() {
    thread_local int known = 0;  // 0 not asked yet, 1 main, 2 other
    if (known == 0) known = syscall(SYS_gettid) == getpid() ? 1 : 2;
    return known == 1;
}

inline void CountAllocation(std::size_t size) {
    if (!OnMainThread()) {
        otherAllocations.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    allocations.fetch_add(1, std::memory_order_relaxed);
    TraceAllocation(size);
}
}  // namespace siren::bench

#ifndef SIREN_BENCH_NO_COUNTING
void* operator new(std::size_t size) {
    siren::bench::CountAllocation(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    siren::bench::CountAllocation(size);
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
#endif
