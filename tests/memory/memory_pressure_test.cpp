// Opening and saving with an allocation that fails at a chosen step: each ends in the
// engine's out-of-memory message, with the table as that failure leaves it and the files on
// disk as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dataset/client_dataset.h"
#include "failing_allocations.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "schema/contact_table.h"
#include "scoped_environment.h"
#include "store/errors.h"
#include "store/workers.h"

namespace {

using file_testing::TempFolder;
using memory_testing::allocationsOf;
using memory_testing::failAllocation;
using memory_testing::stopCounting;
using memory_testing::Threads;

// Names as distinct as a real list's, in the order their records came: out of Name order.
table::DataPacket contactsOutOfOrder(std::size_t count) {
    static const char* const kSyllables[] = {"ан", "бо", "ве", "ки", "ло", "ми", "ра", "со",
                                             "ta", "ne", "ro", "li", "ma", "ko", "ёж", "Ли"};
    std::mt19937 random(7);
    table::DataPacket packet;
    packet.fields = schema::contactFieldDefs();
    packet.rows = table::RecordStore(packet.fields.size());
    std::vector<table::Slot> slots;
    slots.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (std::size_t s = 2 + random() % 3; s > 0; --s)
            name += kSyllables[random() % std::size(kSyllables)];
        name += " " + std::to_string(random() % 100000);
        const table::Slot slot = packet.rows.add();
        packet.rows.set(slot, 0, table::Variant(static_cast<std::int64_t>(i + 1)));
        packet.rows.set(slot, 1, table::Variant(name));
        packet.rows.set(slot, 2, table::Variant("+7 900 " + std::to_string(i)));
        slots.push_back(slot);
    }
    packet.order.assign(slots);
    return packet;
}

// What a user sees of a table: its records in view order, and its sum of IDs.
struct Seen {
    std::vector<std::string> names;
    std::string sum;

    bool operator==(const Seen&) const = default;
};

Seen seen(const table::TClientDataSet& t) {
    Seen result;
    for (int row = 0; row < t.viewRowCount(); ++row)
        result.names.push_back(t.viewValue(row, 1).toString());
    result.sum = t.Aggregates[1].Value().toString();
    return result;
}

// The error `call` throws with the n-th allocation failed, counted on `threads`; empty when
// it succeeds: when it makes fewer allocations than n, or when it does without the one that
// failed (a worker thread that cannot start leaves its work to the caller's).
template <class Call>
std::string errorWhenAllocationFails(std::size_t n, Threads threads, Call&& call) {
    failAllocation(n, threads);
    try {
        call();
    } catch (const std::exception& e) {
        EXPECT_TRUE(stopCounting().failed) << e.what();
        return e.what();
    }
    stopCounting();
    return {};
}

// Allocations 1 to `count` that are failed in turn: the first and last few, where a step
// begins and the table is handed over, and an even spread between, about 130 in all.
std::vector<std::size_t> sampleOf(std::size_t count) {
    constexpr std::size_t kEnds = 32, kBetween = 64;
    std::vector<std::size_t> sample;
    for (std::size_t n = 1; n <= count; ++n) {
        if (n <= kEnds || n + kEnds > count || n % std::max<std::size_t>(1, count / kBetween) == 0)
            sample.push_back(n);
    }
    return sample;
}

class MemoryPressure : public ::testing::Test {
protected:
    MemoryPressure() { schema::setUpContactTable(table); }

    test_support::ScopedEnvironment desktop =
        test_support::ScopedEnvironment::collationLocale("en_US.UTF-8");
    table::TClientDataSet table{"ClientDataSet1"};
    TempFolder folder;
};

// A table closed out of Name order, with a record more than it was opened with, and then
// given its Name index: its next opening sorts, on workers, and builds its order anew.
void closeOutOfOrder(table::TClientDataSet& t) {
    t.IndexName = "";
    t.SetData(contactsOutOfOrder(table::kParallelFrom + 1000));
    t.Open();
    t.Insert();
    t.Fields[1].SetValue("Added");
    t.Post();
    t.Close();
    t.IndexName = "iName";
}

// Whichever allocation of a reopening fails, the records kept at the close come back at
// the next opening.
TEST_F(MemoryPressure, AFailedReopeningKeepsTheRecordsOfTheClose) {
    ASSERT_GT(table::workersFor(table::kParallelFrom), 1u) << "the sort would use no workers";
    table::TClientDataSet twin("ClientDataSet1");
    schema::setUpContactTable(twin);
    closeOutOfOrder(twin);
    const std::size_t allocations = allocationsOf([&] { twin.Open(); });
    ASSERT_GT(allocations, 10u);

    const Seen expected = seen(twin);
    closeOutOfOrder(table);
    for (std::size_t n : sampleOf(allocations)) {
        const std::string error = errorWhenAllocationFails(n, Threads::any, [&] { table.Open(); });
        if (error.empty()) {
            ASSERT_EQ(seen(table), expected) << "allocation " << n;
            table.Close();
            closeOutOfOrder(table);
            continue;
        }
        EXPECT_EQ(error,
                  "Not enough memory to open \"ClientDataSet1\". Close other programs to free "
                  "memory, then open it again")
            << "allocation " << n << " of " << allocations;
        ASSERT_FALSE(table.Active());
    }
    table.Open();
    EXPECT_EQ(seen(table), expected);
}

}  // namespace
