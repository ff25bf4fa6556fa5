#pragma once
// Large buffers straight from the system, for a file being read: they come zeroed and are
// given back whole when freed, where the heap would keep them past the open.
//
// They take no huge-page advice, nor do the store's blocks: on the first open of a large
// table in a fresh process, faulting in and clearing huge pages cost more than their fewer
// faults and TLB misses saved (bench/README.md, the devices' table).

#include <cstddef>

namespace table {

// `bytes` of zeroed memory; nullptr when the system has none. Give it back with
// unmapLargeBuffer and the same `bytes`.
void* mapLargeBuffer(std::size_t bytes);
void unmapLargeBuffer(void* memory, std::size_t bytes);

}  // namespace table
