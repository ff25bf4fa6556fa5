// Two processes saving one file at the same time, as two windows of the program would: no
// save fails, no temporary file is left, and a reader only ever finds one table whole.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file/packet_file.h"
#include "file_test_support.h"

namespace {

using file_testing::readBytes;
using file_testing::xmlOf;

// Enough for the saves of one process to land thousands of times inside the other's save: a
// clean-up that took a live temporary file failed about one save in three hundred.
constexpr int kSavesEach = 1500;

table::DataPacket tableOf(const std::string& name) {
    std::vector<testing_support::ContactRow> contacts;
    for (int i = 0; i < 20; ++i)
        contacts.push_back({i + 1, name + std::to_string(i), "+7 900"});
    return testing_support::contactPacket(contacts);
}

// A process that waits for a byte on `start`, saves `packet` to `path` `saves` times and
// ends with the number of saves that failed; the first failure's message goes to `report`.
pid_t startSaving(const std::string& path, const table::DataPacket& packet, int saves, int start,
                  int report) {
    pid_t child = fork();
    if (child != 0)
        return child;
    char go;
    if (read(start, &go, 1) != 1)
        _exit(255);
    int failures = 0;
    for (int i = 0; i < saves; ++i) {
        try {
            table::writePacketFile(path, packet.ref());
        } catch (const std::exception& error) {
            if (failures++ == 0) {
                std::string message = std::string(error.what()) + "\n";
                [[maybe_unused]] ssize_t ignored = write(report, message.data(), message.size());
            }
        }
    }
    _exit(std::min(failures, 254));
}

TEST(SavesSideBySide, NoSaveFailsAndTheFileIsAlwaysOneWholeTable) {
    file_testing::TempFolder folder;
    const std::string path = folder.path("table.xml");
    const table::DataPacket first = tableOf("first "), second = tableOf("second ");
    const std::string firstXml = xmlOf(first), secondXml = xmlOf(second);
    table::writePacketFile(path, first.ref());

    int start[2], report[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(report), 0);
    const pid_t savers[] = {startSaving(path, first, kSavesEach, start[0], report[1]),
                            startSaving(path, second, kSavesEach, start[0], report[1])};
    ASSERT_GT(savers[0], 0);
    ASSERT_GT(savers[1], 0);
    close(start[0]);
    close(report[1]);
    ASSERT_EQ(write(start[1], "gg", 2), 2);
    close(start[1]);

    // Read while they save, until both have ended.
    int reads = 0, running = 2;
    std::vector<int> failures;
    while (running > 0) {
        const std::string bytes = readBytes(path);
        ASSERT_TRUE(bytes == firstXml || bytes == secondXml)
            << "read " << reads << " found " << bytes.size() << " bytes of neither table";
        ++reads;
        int status = 0;
        for (pid_t saver : savers) {
            if (waitpid(saver, &status, WNOHANG) == saver) {
                --running;
                ASSERT_TRUE(WIFEXITED(status)) << "a saving process died";
                failures.push_back(WEXITSTATUS(status));
            }
        }
    }
    char message[1024] = {};
    ssize_t length = read(report[0], message, sizeof message - 1);
    close(report[0]);
    EXPECT_EQ(failures, (std::vector<int>{0, 0}))
        << "the first failure: " << (length > 0 ? message : "");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
    std::optional<table::DataPacket> last = table::readPacketFile(path);
    ASSERT_TRUE(last);
    const std::string lastXml = xmlOf(*last);
    EXPECT_TRUE(lastXml == firstXml || lastXml == secondXml);
    EXPECT_GT(reads, 1);
}

}  // namespace
