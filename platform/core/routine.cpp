#include "platform/core/routine.h"

#include <cstddef>
#include <new>

namespace siren {
namespace {

// Routine frames come from size classes of 64 bytes, each with a free list,
// carved from one block in static storage: a routine started mid-mission
// allocates nothing. A bigger frame, or more frames at once than the block
// holds, goes to the heap. Routines run on the main thread only.
// Under AddressSanitizer every frame is a heap block of its own, so a frame
// used after its routine ended is still caught.
constexpr size_t kGrain = 64;
constexpr size_t kClasses = 32;  // frames up to 2 KiB
constexpr size_t kBlockBytes = 256 * 1024;

struct FreeFrame {
    FreeFrame* next;
};

struct FramePool {
    alignas(std::max_align_t) std::byte block[kBlockBytes] = {};
    size_t carved = 0;
    FreeFrame* free[kClasses] = {};

    [[nodiscard]] bool Owns(const void* p) const {
        const auto* b = static_cast<const std::byte*>(p);
        return b >= block && b < block + kBlockBytes;
    }
};

constinit FramePool pool;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIREN_HEAP_FRAMES 1  // Clang says it this way
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SIREN_HEAP_FRAMES)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const size_t k = (size + kGrain - 1) / kGrain;  // grains, at least one
    if (kPooled && k >= 1 && k <= kClasses) {
        if (FreeFrame* f = pool.free[k - 1]) {
            pool.free[k - 1] = f->next;
            return f;
        }
        if (pool.carved + k * kGrain <= kBlockBytes) {
            void* p = pool.block + pool.carved;
            pool.carved += k * kGrain;
            return p;
        }
    }
    return ::operator new(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    if (!pool.Owns(p)) {
        ::operator delete(p);
        return;
    }
    const size_t k = (size + kGrain - 1) / kGrain;
    auto* f = static_cast<FreeFrame*>(p);
    f->next = pool.free[k - 1];
    pool.free[k - 1] = f;
}

}  // namespace siren
