#pragma once
// Memory for the blocks of one store (column blocks, text blocks) that live as long as the
// pool: nothing is handed back one block at a time.
//
// A small pool allocates each block on its own, so a small table holds no more than its
// blocks. A large one carves blocks out of a few large regions, one heap allocation each
// instead of one per block. A region is what reserve() was told, or, once the pool holds
// kLargeBytes, a quarter of what it holds (at least kMinRegionBytes), so the unused end of
// the last region stays a small part of the pool.

#include <cstddef>
#include <vector>

namespace table {

class BlockPool {
public:
    static constexpr std::size_t kLargeBytes = std::size_t{8} << 20;
    static constexpr std::size_t kMinRegionBytes = std::size_t{4} << 20;

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    BlockPool(BlockPool&& other) noexcept;
    BlockPool& operator=(BlockPool&& other) noexcept;
    ~BlockPool();

    // Uninitialised memory for `bytes`, aligned to a cache line, held until the pool goes.
    // Throws std::bad_alloc.
    void* allocate(std::size_t bytes);

    // Makes room for `bytes` more in blocks of at most bytes / 8 each, in one region when
    // that is large enough.
    void reserve(std::size_t bytes);

    // Bytes taken from the system, for memory accounting.
    std::size_t bytesHeld() const { return held_; }

private:
    void* allocateAlone(std::size_t bytes);
    void newRegion(std::size_t bytes);
    void release();

    std::vector<void*> owned_;  // everything allocated, freed with the pool
    char* cursor_ = nullptr;    // the free part of the current region
    char* end_ = nullptr;
    std::size_t held_ = 0;
};

}  // namespace table
