/*
 * Asks the kernel for transparent huge pages, on memory the caller has or on a fresh anonymous
 * mapping. Build flags can turn the advice off for each use, leaving the memory itself unaffected.
 */
#include "store/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace table {
namespace {

constexpr std::uintptr_t kPageBytes = 4096;

bool advised(HugePageUse use) {
    switch (use) {
        case HugePageUse::FileBuffer:
#if defined(CONTACTS_WITHOUT_HUGE_PAGES_FILE_BUFFER)
            return false;
#else
            return true;
#endif
        case HugePageUse::Store:
#if defined(CONTACTS_WITHOUT_HUGE_PAGES_STORE)
            return false;
#else
            return true;
#endif
    }
    return false;
}

}  // namespace

void adviseHugePages(void* start, std::size_t bytes, HugePageUse use) {
    // The kernel refuses a range that does not start on a page.
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    // Rounds the start up and the end down, so neighbouring memory is not advised. A range without
    // a whole page gives last <= first and is skipped.
    const std::uintptr_t first = (begin + kPageBytes - 1) / kPageBytes * kPageBytes;
    const std::uintptr_t last = (begin + bytes) / kPageBytes * kPageBytes;
#if defined(MADV_HUGEPAGE)
    if (advised(use) && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void* mapLargeBuffer(std::size_t bytes, HugePageUse use) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    if (memory == MAP_FAILED)
        return nullptr;
    // The advice comes before the first touch, so that page faults can already bring in huge
    // pages.
    adviseHugePages(memory, bytes, use);
    return memory;
}

void unmapLargeBuffer(void* memory, std::size_t bytes) {
    munmap(memory, bytes);
}

}  // namespace table
