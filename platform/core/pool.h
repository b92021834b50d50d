// Chunked storage: objects of one type side by side in chunks that never
// move, so walks in creation order stream through memory and pointers stay
// valid until Delete. The owner destroys what it created.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace siren {

template <class T, size_t kChunk = 256>
class ChunkPool {
public:
    ChunkPool() = default;
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    template <class... Args>
    T* New(Args&&... args) {
        return new (Slot()) T(std::forward<Args>(args)...);
    }
    void Delete(T* object) {
        object->~T();
        free_.push_back(reinterpret_cast<Storage*>(object));
    }

private:
    struct alignas(T) Storage {
        unsigned char bytes[sizeof(T)];
    };
    Storage* Slot() {
        if (!free_.empty()) {
            Storage* s = free_.back();
            free_.pop_back();
            return s;
        }
        if (chunks_.empty() || used_ == kChunk) {
            chunks_.push_back(std::make_unique<Storage[]>(kChunk));
            used_ = 0;
        }
        return &chunks_.back()[used_++];
    }
    std::vector<std::unique_ptr<Storage[]>> chunks_;
    size_t used_ = 0;
    std::vector<Storage*> free_;
};

}  // namespace siren
