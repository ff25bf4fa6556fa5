#pragma once
// Large buffers straight from the system, for a file being read and for the temporaries of a
// large table's sort: they come zeroed and are given back whole when freed, where the heap
// would keep them, below what the open leaves behind, for as long as the program runs.
//
// They take no huge-page advice, nor do the store's blocks: on the first open of a large
// table in a fresh process, faulting in and clearing huge pages cost more than their fewer
// faults and TLB misses saved (bench/README.md, the devices' table).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace table {

// `bytes` of zeroed memory; nullptr when the system has none. Give it back with
// unmapLargeBuffer and the same `bytes`.
void* mapLargeBuffer(std::size_t bytes);
void unmapLargeBuffer(void* memory, std::size_t bytes);

// From this size on, a temporary array is a large buffer; smaller ones come from the heap.
inline constexpr std::size_t kLargeBufferFrom = std::size_t{1} << 20;

// An allocator for arrays that live no longer than one large piece of work: those of
// kLargeBufferFrom bytes and more are large buffers, the others the heap's. Throws
// std::bad_alloc when the system has no memory.
template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLargeBufferFrom)
            return std::allocator<T>().allocate(count);
        void* memory = mapLargeBuffer(bytes);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* at, std::size_t count) noexcept {
        if (count * sizeof(T) < kLargeBufferFrom)
            std::allocator<T>().deallocate(at, count);
        else
            unmapLargeBuffer(at, count * sizeof(T));
    }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeBufferAllocator<T>>;

// An array of `count` elements whose values are to be written before they are read.
template <class T>
class LargeArray {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                  std::is_trivially_destructible_v<T>);

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t count)
        : data_(LargeBufferAllocator<T>().allocate(count)), count_(count) {}
    LargeArray(LargeArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    LargeArray& operator=(LargeArray&& other) noexcept {
        if (this != &other) {
            reset();
            data_ = std::exchange(other.data_, nullptr);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    ~LargeArray() { reset(); }

    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    void reset() {
        if (data_ != nullptr)
            LargeBufferAllocator<T>().deallocate(data_, count_);
        data_ = nullptr;
        count_ = 0;
    }

private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace table
