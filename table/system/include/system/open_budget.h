#pragma once
// OpenBudget is the one rule for how much memory an open of a table file may take. The memory
// the process can have is the machine's, or less where the process's own limits (RLIMIT_AS,
// RLIMIT_DATA: `ulimit -v`, `ulimit -d`) allow less. Of that, an open refuses
// - a UTF-8 file larger than a quarter: reading it takes at most four times its size at the
//   peak (its bytes, the records and their order; bench/open_memory_bench.cpp measures each
//   shape);
// - a file in another encoding whose bytes and four times its UTF-8 form would not fit, for
//   it holds both while its records fill;
// - records past half, checked before they take their memory.
// Each is refused up front rather than running out of memory halfway through the open.

#include <cstddef>
#include <cstdint>

#include "system/system_calls.h"

namespace table {

class OpenBudget {
public:
    // The budget of this process on this machine, as `calls` tell it now. A figure the system
    // cannot give limits nothing.
    static OpenBudget of(SystemCalls& calls);

    // A budget of `memory` bytes in all.
    explicit OpenBudget(std::uint64_t memory) : memory_(memory) {}

    std::uint64_t memory() const { return memory_; }
    // The largest UTF-8 file an open reads.
    std::size_t largestFile() const;
    // The largest UTF-8 form that a file of `fileBytes` bytes in another encoding may take.
    std::size_t largestConvertedText(std::size_t fileBytes) const;
    // The most the records of one table may take.
    std::size_t largestRecords() const;

private:
    std::uint64_t memory_;
};

}  // namespace table
