/*
 * Reduces the machine's memory and the process's two soft limits to one smallest figure, then
 * derives each cap from it by integer division. The figure is read once in of(), so a limit
 * changed later does not move an existing budget.
 */
#include "system/open_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace table {
namespace {

constexpr std::uint64_t kOpeningMemoryPerFileByte = 4;
constexpr std::uint64_t kRecordsShare = 2;  // records may take a half

std::size_t asSize(std::uint64_t bytes) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, PTRDIFF_MAX));
}

}  // namespace

OpenBudget OpenBudget::of(SystemCalls& calls) {
    std::uint64_t memory = SystemCalls::kNoLimit;
    if (const SystemResult<std::uint64_t> machine = calls.physicalMemory())
        memory = machine.value;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        if (const SystemResult<std::uint64_t> limit = calls.resourceLimit(resource))
            memory = std::min(memory, limit.value);
    }
    return OpenBudget(memory);
}

std::size_t OpenBudget::largestFile() const {
    return asSize(memory_ / kOpeningMemoryPerFileByte);
}

// The comparison guards the unsigned subtraction, which would otherwise wrap. With 100 bytes of
// memory, a 40-byte file leaves (100 - 40) / 4 = 15, and a 100-byte file leaves 0.
std::size_t OpenBudget::largestConvertedText(std::size_t fileBytes) const {
    return memory_ > fileBytes ? asSize((memory_ - fileBytes) / kOpeningMemoryPerFileByte) : 0;
}

std::size_t OpenBudget::largestRecords() const {
    return asSize(memory_ / kRecordsShare);
}

}  // namespace table
