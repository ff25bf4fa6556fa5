#pragma once
// A fixed-size array for a computation's temporary data, uninitialised. A large one is
// mapped straight from the system in huge pages: filling a fresh array of tens of megabytes
// otherwise spends more time in page faults than in the writes.

#include <cstddef>
#include <new>
#include <type_traits>

#include "store/huge_pages.h"

namespace table {

template <class T>
class ScratchArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit ScratchArray(std::size_t size) : size_(size) {
        std::size_t bytes = size * sizeof(T);
        if (bytes < kMappedFrom) {
            data_ = static_cast<T*>(::operator new(bytes == 0 ? 1 : bytes));
            return;
        }
        mappedBytes_ = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        void* memory = mapLargeBuffer(mappedBytes_, HugePageUse::Store);
        if (memory == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<T*>(memory);
    }
    ~ScratchArray() {
        if (mappedBytes_ != 0)
            unmapLargeBuffer(data_, mappedBytes_);
        else
            ::operator delete(data_);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* data() { return data_; }
    std::size_t size() const { return size_; }

private:
    // Smaller arrays come from the heap, which reuses memory that earlier work touched.
    static constexpr std::size_t kMappedFrom = std::size_t{16} << 20;

    T* data_ = nullptr;
    std::size_t size_;
    std::size_t mappedBytes_ = 0;
};

}  // namespace table
