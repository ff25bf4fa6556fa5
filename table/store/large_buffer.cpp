#include "store/large_buffer.h"

#include <sys/mman.h>

namespace table {

void* mapLargeBuffer(std::size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void unmapLargeBuffer(void* memory, std::size_t bytes) {
    munmap(memory, bytes);
}

}  // namespace table
