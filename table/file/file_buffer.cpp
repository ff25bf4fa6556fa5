#include "file_buffer.h"

#include <sys/mman.h>

namespace table {
namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

FileBuffer::~FileBuffer() {
    if (data_ != nullptr)
        munmap(data_, capacity_);
}

bool FileBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_)
        return true;
    std::size_t capacity = (bytes + kPage - 1) / kPage * kPage;
    if (capacity < bytes)
        return false;  // the rounding overflowed
    void* memory = data_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                    : mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (memory == MAP_FAILED)
        return false;
    // Only advice: where huge pages are off, or the buffer is smaller than one, it simply
    // has ordinary pages.
    madvise(memory, capacity, MADV_HUGEPAGE);
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    return true;
}

}  // namespace table
