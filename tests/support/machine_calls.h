#pragma once
// MachineCalls: the system's own calls, on a machine of a chosen memory whose process has
// chosen limits, so that a test meets the refusals of a small machine without filling a large
// one. A figure given as a failure makes the call fail with ENOSYS, as a system that cannot
// tell would.

#include <sys/resource.h>

#include <cerrno>
#include <cstdint>

#include "system/system_calls.h"

namespace file_testing {

struct Machine {
    static constexpr std::uint64_t kUnknown = 0;  // the call fails
    std::uint64_t memory = kUnknown;
    std::uint64_t addressSpace = table::SystemCalls::kNoLimit;  // RLIMIT_AS
    std::uint64_t data = table::SystemCalls::kNoLimit;          // RLIMIT_DATA
};

class MachineCalls : public table::SystemCalls {
public:
    explicit MachineCalls(Machine machine) : machine_(machine) {}

    table::SystemResult<std::uint64_t> physicalMemory() override { return figure(machine_.memory); }
    table::SystemResult<std::uint64_t> resourceLimit(int resource) override {
        if (resource == RLIMIT_AS)
            return figure(machine_.addressSpace);
        if (resource == RLIMIT_DATA)
            return figure(machine_.data);
        return SystemCalls::resourceLimit(resource);
    }

private:
    static table::SystemResult<std::uint64_t> figure(std::uint64_t value) {
        if (value == Machine::kUnknown)
            return {0, ENOSYS};
        return {value, 0};
    }

    Machine machine_;
};

}  // namespace file_testing
