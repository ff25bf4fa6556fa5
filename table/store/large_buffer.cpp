/*
 * Obtains and releases memory through SystemCalls; a failed mapping comes back as null, and the
 * caller keeps the byte count for unmapping.
 */
#include "store/large_buffer.h"

#include "system/system_calls.h"

namespace table {

void* mapLargeBuffer(std::size_t bytes) {
    const SystemResult<void*> mapped = SystemCalls::system().mapMemory(bytes);
    return mapped ? mapped.value : nullptr;
}

void unmapLargeBuffer(void* memory, std::size_t bytes) {
    SystemCalls::system().unmapMemory(memory, bytes);
}

}  // namespace table
