#include "system/open_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>

#include "machine_calls.h"
#include "process_guards.h"

namespace {

using file_testing::Machine;
using file_testing::MachineCalls;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kNone = table::SystemCalls::kNoLimit;

// The memory an open may take is the least of the machine's and the process's two limits; a
// figure the system cannot give limits nothing. Of it, a UTF-8 file may take a quarter and
// the records a half.
TEST(OpenBudget, IsTheLeastOfTheMachineAndTheProcesssLimits) {
    const struct {
        Machine machine;
        std::uint64_t memory;
    } cases[] = {
        {{16 * kGiB, kNone, kNone}, 16 * kGiB},
        {{16 * kGiB, 2 * kGiB, kNone}, 2 * kGiB},
        {{16 * kGiB, kNone, 3 * kGiB}, 3 * kGiB},
        {{16 * kGiB, 5 * kGiB, 4 * kGiB}, 4 * kGiB},
        {{16 * kGiB, 64 * kGiB, 32 * kGiB}, 16 * kGiB},
        {{Machine::kUnknown, 8 * kGiB, kNone}, 8 * kGiB},
        {{16 * kGiB, Machine::kUnknown, Machine::kUnknown}, 16 * kGiB},
        {{Machine::kUnknown, kNone, kNone}, kNone},
    };
    for (const auto& c : cases) {
        MachineCalls calls(c.machine);
        const table::OpenBudget budget = table::OpenBudget::of(calls);
        const auto context = testing::Message()
                             << "machine " << c.machine.memory << ", limits "
                             << c.machine.addressSpace << " and " << c.machine.data;
        EXPECT_EQ(budget.memory(), c.memory) << context;
        if (c.memory != kNone) {
            EXPECT_EQ(budget.largestFile(), c.memory / 4) << context;
            EXPECT_EQ(budget.largestRecords(), c.memory / 2) << context;
        }
    }
}

// A file in another encoding holds its bytes and its UTF-8 form while its records fill: what
// is left beside its bytes may take four times the UTF-8 form, and nothing when the bytes alone
// fill the memory.
TEST(OpenBudget, LeavesAConversionAQuarterOfWhatTheFilesBytesLeave) {
    const table::OpenBudget budget(1000);
    EXPECT_EQ(budget.largestConvertedText(0), 250u);
    EXPECT_EQ(budget.largestConvertedText(200), 200u);
    EXPECT_EQ(budget.largestConvertedText(999), 0u);
    EXPECT_EQ(budget.largestConvertedText(1000), 0u);
    EXPECT_EQ(budget.largestConvertedText(5000), 0u);
}

// The system's own calls tell a limit the process is given, below the machine's memory.
TEST(OpenBudget, OfThisProcessFollowsALimitItIsGiven) {
    table::SystemCalls& system = table::SystemCalls::system();
    const table::SystemResult<std::uint64_t> machine = system.physicalMemory();
    ASSERT_TRUE(machine) << machine.error;
    EXPECT_LE(table::OpenBudget::of(system).memory(), machine.value);
    // Far above what this process has mapped, so that nothing it does meanwhile fails.
    const std::uint64_t limit = machine.value / 2;
    testing_support::ResourceLimit data(RLIMIT_DATA, limit);
    EXPECT_EQ(table::OpenBudget::of(system).memory(), limit);
}

}  // namespace
