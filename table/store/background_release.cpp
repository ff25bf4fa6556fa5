/*
 * Asks glibc to return free heap memory to the system, unless compiled out.
 */
#include "store/background_release.h"

#include <malloc.h>

namespace table {

void giveBackFreeHeap() noexcept {
#if !defined(CONTACTS_WITHOUT_HEAP_TRIM)
    ::malloc_trim(0);
#endif
}

}  // namespace table
