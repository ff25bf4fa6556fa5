// Each step of a save made to fail in turn, through the table of system calls a save uses:
// the target keeps its old bytes, no temporary file is left, and the message says why.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file/packet_file.h"
#include "file_test_support.h"
#include "save_system_calls.h"
#include "store/errors.h"

namespace {

using file_testing::readBytes;
using file_testing::TempFolder;
using file_testing::writeBytes;
using file_testing::xmlOf;
using table::internal::SaveSystemCalls;

enum class Call { Open, Write, Fsync, Close, Rename };

// The one call that fails: the `nth` call (from 1) of its kind fails with `error`. Writes
// before it write half of what they are given, so that a save takes several writes.
struct Fault {
    Call call;
    int nth;
    int error;
};

Fault activeFault;
int callCounts[5];

bool failsNow(Call call) {
    int count = ++callCounts[static_cast<int>(call)];
    if (activeFault.call != call || count != activeFault.nth)
        return false;
    errno = activeFault.error;
    return true;
}

const SaveSystemCalls kFaultyCalls = {
    [](const char* path, int flags, mode_t mode) {
        return failsNow(Call::Open) ? -1 : ::open(path, flags, mode);
    },
    [](int fd, const void* data, std::size_t size) -> ssize_t {
        if (failsNow(Call::Write))
            return -1;
        return ::write(fd, data, size > 1 ? size / 2 : size);
    },
    [](int fd) { return failsNow(Call::Fsync) ? -1 : ::fsync(fd); },
    [](int fd) {
        if (failsNow(Call::Close)) {
            ::close(fd);
            return -1;
        }
        return ::close(fd);
    },
    [](const char* from, const char* to) {
        return failsNow(Call::Rename) ? -1 : ::rename(from, to);
    },
};

// Saves with `fault` in place; returns the error's message, "" when the save succeeded.
std::string saveWithFault(const std::string& path, const table::DataPacket& packet, Fault fault) {
    SaveSystemCalls saved = table::internal::saveSystemCalls();
    table::internal::saveSystemCalls() = kFaultyCalls;
    activeFault = fault;
    std::fill(std::begin(callCounts), std::end(callCounts), 0);
    std::string message;
    try {
        table::writePacketFile(path, packet.ref());
    } catch (const table::EFCreateError& e) {
        message = e.what();
    }
    table::internal::saveSystemCalls() = saved;
    return message;
}

const table::DataPacket kTable =
    testing_support::contactPacket({{1, "Anna", "1"}, {2, "Boris", "2"}});

TEST(SaveFaults, EveryFailingStepLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* step;
        Fault fault;
        std::string message;  // after the quoted path
    } cases[] = {
        {"create", {Call::Open, 1, EACCES}, "Cannot create file #. Permission denied"},
        {"first write", {Call::Write, 1, ENOSPC}, "Cannot write file #. No space left on device"},
        {"second write", {Call::Write, 2, ENOSPC}, "Cannot write file #. No space left on device"},
        {"fourth write", {Call::Write, 4, EIO}, "Cannot write file #. Input/output error"},
        {"flush", {Call::Fsync, 1, EIO}, "Cannot write file #. Input/output error"},
        {"close", {Call::Close, 1, EDQUOT}, "Cannot write file #. Disk quota exceeded"},
        {"rename", {Call::Rename, 1, EBUSY}, "Cannot create file #. Device or resource busy"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        writeBytes(path, "old table\n");
        std::string expected = c.message;
        expected.replace(expected.find('#'), 1, "\"" + path + "\"");
        EXPECT_EQ(saveWithFault(path, kTable, c.fault), expected) << c.step;
        EXPECT_EQ(readBytes(path), "old table\n") << c.step;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"}) << c.step;
    }
}

TEST(SaveFaults, AFailedFolderFlushIsReportedAfterTheFileIsReplaced) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, "old table\n");
    EXPECT_EQ(saveWithFault(path, kTable, {Call::Fsync, 2, EIO}),
              "The table was saved to \"" + path +
                  "\", but its folder could not be flushed to disk, so the save may not survive "
                  "a power failure. Input/output error");
    EXPECT_EQ(readBytes(path), xmlOf(kTable));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

TEST(SaveFaults, SavesDespiteATakenTemporaryNameOrAFolderThatCannotBeFlushed) {
    for (Fault fault : {Fault{Call::Open, 1, EEXIST}, Fault{Call::Fsync, 2, EINVAL}}) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        EXPECT_EQ(saveWithFault(path, kTable, fault), "");
        EXPECT_EQ(readBytes(path), xmlOf(kTable));
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
    }
}

}  // namespace
