// Opening and saving with an allocation that fails at a chosen step: each ends in the
// engine's out-of-memory message, with the table as that failure leaves it and the files on
// disk as they were.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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

// The error `call` throws when one allocation fails, counted on `threads`: the n-th or,
// where the call does without that one (a worker thread that cannot start leaves its work
// to the caller's), the next one it cannot do without; `undo` runs after each call that
// succeeds so. Empty when the call makes fewer allocations.
template <class Call, class Undo>
std::string errorWhenAllocationFails(std::size_t n, Threads threads, Call&& call, Undo&& undo) {
    for (;; ++n) {
        failAllocation(n, threads);
        try {
            call();
        } catch (const std::exception& e) {
            EXPECT_TRUE(stopCounting().failed) << e.what();
            return e.what();
        }
        if (!stopCounting().failed)
            return {};
        undo();
    }
}

// Allocations 1 to `count` that are failed in turn: the first and last few, where a step
// begins and the table is handed over, and an even spread between, about 80 in all.
std::vector<std::size_t> sampleOf(std::size_t count) {
    constexpr std::size_t kEnds = 24, kBetween = 32;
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
    static const table::DataPacket packet = contactsOutOfOrder(table::kParallelFrom + 1000);
    t.SetData(packet);
    t.Open();
    t.Insert();
    t.Fields[1].SetValue("Added");
    t.Post();
    t.Close();
    t.IndexName = "iName";
}

// Whichever allocation of a reopening fails, the records kept at the close come back at
// the next opening. (A failure after the sort gives them back sorted.)
TEST_F(MemoryPressure, AFailedReopeningKeepsTheRecordsOfTheClose) {
    ASSERT_GT(table::workersFor(table::kParallelFrom), 1u) << "the sort would use no workers";
    table::TClientDataSet twin("ClientDataSet1");
    schema::setUpContactTable(twin);
    // Counted on an opening after the first, which makes what later ones find made.
    closeOutOfOrder(twin);
    twin.Open();
    twin.Close();
    closeOutOfOrder(twin);
    const std::size_t allocations = allocationsOf([&] { twin.Open(); });
    ASSERT_GT(allocations, 10u);

    const Seen expected = seen(twin);
    closeOutOfOrder(table);
    for (std::size_t n : sampleOf(allocations)) {
        const std::string error = errorWhenAllocationFails(
            n, Threads::any, [&] { table.Open(); },
            [&] {
                EXPECT_EQ(seen(table), expected) << "allocation " << n;
                table.Close();
                closeOutOfOrder(table);
            });
        EXPECT_EQ(error,
                  "Not enough memory to open \"ClientDataSet1\". Close other programs to free "
                  "memory, then open it again")
            << "allocation " << n << " of " << allocations;
        ASSERT_FALSE(table.Active());
        table.Open();
        ASSERT_EQ(seen(table), expected) << "allocation " << n;
        table.Close();
        closeOutOfOrder(table);
    }
}

// A file of a million contacts out of Name order, written once for the cases below.
class LargeFileUnderPressure : public MemoryPressure {
protected:
    static void SetUpTestSuite() {
        files_ = new TempFolder;
        table::writePacketFile(largeFile(), contactsOutOfOrder(1000000).ref());
        bytes_ = new std::string(file_testing::readBytes(largeFile()));
    }
    static void TearDownTestSuite() {
        delete bytes_;
        delete files_;
    }
    static std::string largeFile() { return files_->path("contacts.xml"); }
    static const std::string& largeFileBytes() { return *bytes_; }

    // The table shows three records before the large file is opened.
    void showThreeRecords() {
        table.SetData(
            testing_support::contactPacket({{1, "Вера", "1"}, {2, "Anna", "2"}, {3, "Zoe", "3"}}));
        table.Open();
    }

private:
    static TempFolder* files_;
    static std::string* bytes_;
};

TempFolder* LargeFileUnderPressure::files_ = nullptr;
std::string* LargeFileUnderPressure::bytes_ = nullptr;

// Each step of opening the large file with one allocation failed: the reading, taking the
// packet over, the sort on its workers and on this thread, and the last step, which hands
// the fields over. Each says that memory ran out, leaves the table closed with the records
// it showed before kept, and the file as it was. (The steps between, and building the order
// anew, are failed in turn on a smaller table above.)
TEST_F(LargeFileUnderPressure, EachStepOfAnOpeningThatRunsOutOfMemorySaysSoAndKeepsWhatWasShown) {
    ASSERT_GT(table::workersFor(1000000), 1u) << "the sort would use no workers";
    showThreeRecords();
    const Seen shown = seen(table);
    table.Close();
    // Counted on openings after the first, which makes what later ones find made.
    table.LoadFromFile(largeFile());
    table.Close();
    const std::size_t reading = allocationsOf([&] { table::readPacketFile(largeFile()); });
    memory_testing::startCounting();
    table.LoadFromFile(largeFile());
    const memory_testing::Counted counted = stopCounting();
    const std::size_t opening = counted.allocations, onWorkers = counted.onWorkers;
    ASSERT_GT(onWorkers, 2u);
    const Seen opened = seen(table);
    table.Close();

    const struct {
        const char* step;
        Threads threads;
        std::size_t allocation;
    } cases[] = {
        {"reading the file", Threads::any, reading / 2},
        {"taking the packet over", Threads::any, reading + 1},
        {"the sort, as its first worker begins", Threads::workers, 1},
        {"the sort, on a worker near its end", Threads::workers, onWorkers - 1},
        {"the sort, on this thread", Threads::any, (reading + opening) / 2},
        {"handing the fields over", Threads::any, opening},
    };
    const std::string message = "Not enough memory to open \"" + largeFile() +
                                "\". Close other programs to free memory, then open it again";
    for (const auto& c : cases) {
        showThreeRecords();
        table.Close();
        EXPECT_EQ(errorWhenAllocationFails(
                      c.allocation, c.threads, [&] { table.LoadFromFile(largeFile()); },
                      [&] {
                          table.Close();
                          showThreeRecords();
                          table.Close();
                      }),
                  message)
            << c.step;
        EXPECT_FALSE(table.Active()) << c.step;
        table.Open();
        EXPECT_EQ(seen(table), shown) << c.step;
        table.Close();
    }
    EXPECT_EQ(file_testing::readBytes(largeFile()), largeFileBytes());
    table.LoadFromFile(largeFile());
    EXPECT_EQ(seen(table), opened);
}

// A save of the large table that runs out of memory halfway leaves the file as it was and
// the table open as it was.
TEST_F(LargeFileUnderPressure, ASaveThatRunsOutOfMemoryLeavesTheFileAsItWas) {
    table.LoadFromFile(largeFile());
    const Seen opened = seen(table);
    const std::string copy = folder.path("copy.xml");
    const std::size_t saving = allocationsOf([&] { table.SaveToFile(copy); });
    ASSERT_GT(saving, 4u);
    EXPECT_EQ(errorWhenAllocationFails(
                  saving / 2, Threads::any, [&] { table.SaveToFile(largeFile()); }, [] {}),
              "Not enough memory to save \"" + largeFile() +
                  "\". Nothing was written to it. Close other programs to free memory, then "
                  "save again");
    EXPECT_EQ(file_testing::readBytes(largeFile()), largeFileBytes());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"copy.xml"});
    EXPECT_EQ(seen(table), opened);
}

// Memory that runs out while a file is overwritten in place, where its folder allows no new
// file, may leave the file incomplete, and the message says so.
TEST_F(MemoryPressure, ASaveInPlaceThatRunsOutOfMemorySaysTheFileMayBeIncomplete) {
    const table::DataPacket packet = file_testing::tableOfManyPieces();
    const std::string path = folder.path("table.xml");
    file_testing::writeBytes(path, "old table\n");
    // Refuses to make a file, as a folder the user may not write does; allocates nothing.
    struct NoNewFile : table::SystemCalls {
        table::SystemResult<int> open(const char* name, int flags, mode_t mode) override {
            if ((flags & O_CREAT) != 0)
                return {-1, EACCES};
            return SystemCalls::open(name, flags, mode);
        }
    };
    auto saveInPlace = [&] {
        NoNewFile noNewFile;
        table::writePacketFile(path, packet.ref(), noNewFile);
    };
    // Three quarters into the caller's allocations the new content is being made and written,
    // after the room for it was reserved. The writer thread's allocations, and the buffers it
    // hands back, depend on how the two threads meet, so only the caller's are counted; for
    // the same reason, how much of the file was overwritten by then is not fixed.
    const std::size_t saving = allocationsOf(saveInPlace, Threads::caller);
    EXPECT_EQ(errorWhenAllocationFails(saving * 3 / 4, Threads::caller, saveInPlace, [] {}),
              "Not enough memory to save \"" + path +
                  "\". The file was being overwritten in place, as its folder allows no new "
                  "file, and may now be incomplete. Close other programs to free memory, then "
                  "save again");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

}  // namespace
