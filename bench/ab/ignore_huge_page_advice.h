#pragma once
// Force-included by the A/B builds of bench/README.md into the engine's files that advise
// memory into huge pages. Inside namespace table this madvise hides the system's and drops
// that one advice, so that those files build unchanged into a variant without it.

#include <sys/mman.h>

#include <cstddef>

namespace table {

inline int madvise(void* start, std::size_t bytes, int advice) {
    return advice == MADV_HUGEPAGE ? 0 : ::madvise(start, bytes, advice);
}

}  // namespace table
