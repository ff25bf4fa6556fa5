#include "file_buffer.h"

#include <algorithm>
#include <cstdlib>

#include "store/large_buffer.h"

namespace table {
namespace {

constexpr std::size_t kPage = 4096;
// Smaller buffers come from the heap, which hands out memory already touched by earlier
// opens; larger ones straight from the system, given back whole when the open is done.
constexpr std::size_t kMappedFrom = std::size_t{16} << 20;

}  // namespace

FileBuffer::~FileBuffer() {
    release();
}

void FileBuffer::release() {
    if (mapped_)
        unmapLargeBuffer(data_, capacity_);
    else
        std::free(data_);
}

bool FileBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_)
        return true;
    std::size_t capacity = (bytes + kPage - 1) / kPage * kPage;
    if (capacity < bytes)
        return false;  // the rounding overflowed
    if (capacity < kMappedFrom && !mapped_) {
        void* memory = std::realloc(data_, capacity);
        if (memory == nullptr)
            return false;
        data_ = static_cast<char*>(memory);
        capacity_ = capacity;
        return true;
    }
    void* memory = mapLargeBuffer(capacity);
    if (memory == nullptr)
        return false;
    std::copy_n(data_, capacity_, static_cast<char*>(memory));
    release();
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    mapped_ = true;
    return true;
}

}  // namespace table
