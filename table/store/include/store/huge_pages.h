#pragma once
// Huge pages, in one place for the whole engine. A large buffer filled from end to end, or a
// large table reached at random, pays a page fault or a TLB miss for every 4 KB of ordinary
// pages; advised into transparent huge pages it pays one per 2 MB. The advice is a hint:
// where huge pages are off, the memory simply has ordinary pages.
//
// Each use can be built without its advice (CONTACTS_WITHOUT_HUGE_PAGES_FILE_BUFFER,
// CONTACTS_WITHOUT_HUGE_PAGES_STORE), for the side-by-side figures of bench/README.md.

#include <cstddef>
#include <vector>

namespace table {

// Who asks for huge pages.
enum class HugePageUse {
    FileBuffer,  // the bytes of a file being opened
    Store,       // a store's blocks, its order's nodes and slot-to-leaf array
};

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Advises the whole pages inside [start, start + bytes) into huge pages. Adjacent advised
// ranges merge, so huge pages may span the boundary between two of them.
void adviseHugePages(void* start, std::size_t bytes, HugePageUse use);

// `bytes` of zeroed memory straight from the system, advised into huge pages; nullptr when
// the system has none. Give it back with unmapLargeBuffer and the same `bytes`.
void* mapLargeBuffer(std::size_t bytes, HugePageUse use);
void unmapLargeBuffer(void* memory, std::size_t bytes);

// Gives `entries` room for `capacity`, keeping what it holds, in memory advised into huge
// pages once it spans two of them: for an array whose entries are reached at random, where
// with small pages nearly every touch misses the TLB as well as the cache.
template <class T>
void reserveInHugePages(std::vector<T>& entries, std::size_t capacity, HugePageUse use) {
    if (capacity <= entries.capacity())
        return;
    std::vector<T> grown;
    grown.reserve(capacity);
    if (capacity * sizeof(T) >= 2 * kHugePageBytes)
        adviseHugePages(grown.data(), capacity * sizeof(T), use);
    grown.assign(entries.begin(), entries.end());
    entries.swap(grown);
}

}  // namespace table
