/*
 * Serves blocks by advancing a cursor through the current region, or by a heap allocation of their
 * own when the pool is small or the block is large. Both paths end in allocateAlone, which records
 * the memory in owned_ and held_, so release() frees regions and lone blocks alike.
 */
#include "store/block_pool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace table {
namespace {

constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kRegionStep = std::size_t{2} << 20;

#if defined(CONTACTS_WITHOUT_BLOCK_REGIONS)
constexpr bool kCarveRegions = false;
#else
constexpr bool kCarveRegions = true;
#endif

// Rounds up to a multiple of `unit`: 65 by 64 gives 128, and 0 stays 0.
std::size_t roundUp(std::size_t value, std::size_t unit) {
    return (value + unit - 1) / unit * unit;
}

}  // namespace

BlockPool::BlockPool(BlockPool&& other) noexcept
    : owned_(std::move(other.owned_)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      held_(std::exchange(other.held_, 0)) {
    other.owned_.clear();
}

BlockPool& BlockPool::operator=(BlockPool&& other) noexcept {
    if (this != &other) {
        release();
        owned_ = std::move(other.owned_);
        other.owned_.clear();
        cursor_ = std::exchange(other.cursor_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        held_ = std::exchange(other.held_, 0);
    }
    return *this;
}

BlockPool::~BlockPool() {
    release();
}

void BlockPool::release() {
    // The alignment must match the one given to operator new.
    for (void* memory : owned_)
        ::operator delete (memory, std::align_val_t{kLineBytes});
    owned_.clear();
    cursor_ = end_ = nullptr;
    held_ = 0;
}

void* BlockPool::allocateAlone(std::size_t bytes) {
    // Growing the list first means push_back cannot throw once the memory is allocated, which
    // would leak it.
    owned_.reserve(owned_.size() + 1);
    void* memory = ::operator new (bytes, std::align_val_t{kLineBytes});
    owned_.push_back(memory);
    held_ += bytes;
    return memory;
}

void BlockPool::newRegion(std::size_t bytes) {
    // The heap rather than mmap, so that the heap's own accounting, and whoever counts what
    // operator new hands out, sees the region.
    auto* region = static_cast<char*>(allocateAlone(bytes));
    // The old region's free tail is given up, but stays owned and counted in held_.
    cursor_ = region;
    end_ = region + bytes;
}

void BlockPool::reserve(std::size_t bytes) {
    bytes = roundUp(bytes, kLineBytes);
    if (kCarveRegions && bytes >= kLargeBytes && static_cast<std::size_t>(end_ - cursor_) < bytes)
        newRegion(bytes);
}

void* BlockPool::allocate(std::size_t bytes) {
    bytes = roundUp(bytes, kLineBytes);
    if (static_cast<std::size_t>(end_ - cursor_) < bytes) {
        std::size_t region = std::max(kMinRegionBytes, roundUp(held_ / 4, kRegionStep));
        // With 40 MiB held, the region would be 10 MiB, so a block over 1.25 MiB goes alone and
        // leaves the cursor where it is.
        if (!kCarveRegions || held_ < kLargeBytes || bytes > region / 8)
            return allocateAlone(bytes);
        newRegion(region);
    }
    void* memory = cursor_;
    cursor_ += bytes;
    return memory;
}

}  // namespace table
