// A save killed at any moment leaves the target as the old table or the new one, whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "file/packet_file.h"
#include "file_test_support.h"

namespace {

using file_testing::readBytes;
using file_testing::xmlOf;

// Row i gets ID i + 1 and the name with i appended, so tableOf(2, "first ") holds "first 0" and
// "first 1".
table::DataPacket tableOf(int rows, const std::string& name) {
    std::vector<testing_support::ContactRow> contacts;
    for (int i = 0; i < rows; ++i)
        contacts.push_back({i + 1, name + std::to_string(i), "+7 900"});
    return testing_support::contactPacket(contacts);
}

TEST(SaveKill, AKilledSaveLeavesOneOfTheTwoTablesWhole) {
    file_testing::TempFolder folder;
    const std::string path = folder.path("table.xml");
    // The tables differ in length and in every name, so a file mixed from both, or cut short,
    // equals neither XML.
    const table::DataPacket first = tableOf(300, "first "), second = tableOf(200, "second ");
    const std::string firstXml = xmlOf(first), secondXml = xmlOf(second);
    table::writePacketFile(path, first.ref());

    // Kills land anywhere in the next two saves once the child has finished its first.
    auto start = std::chrono::steady_clock::now();
    table::writePacketFile(path, second.ref());
    // One measured save sets the scale of the delays: if it takes 500 microseconds, kills come 0
    // to 1000 microseconds after the child's signal.
    auto saveTime = std::chrono::steady_clock::now() - start;
    std::mt19937 random(20240601);
    std::uniform_int_distribution<long> pause(
        0, 2 * std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count());
    int interruptedSaves = 0;
    for (int kill = 0; kill < 200; ++kill) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                // Even rounds write the first table and odd ones the second, without end, so only
                // the kill stops the child.
                table::writePacketFile(path, (i % 2 ? second : first).ref());
                // One byte, sent after the first complete save, tells the parent that it may start
                // its delay. _exit leaves without running the exit handlers the child inherited
                // from the test program.
                if (i == 0 && write(ready[1], "s", 1) != 1)
                    _exit(1);
            }
        }
        char signal;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        close(ready[0]);
        close(ready[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone ensures that it cannot change the folder while the
        // results are read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving process ended by itself";

        std::string bytes = readBytes(path);
        ASSERT_TRUE(bytes == firstXml || bytes == secondXml) << "after kill " << kill;
        std::optional<table::DataPacket> packet = table::readPacketFile(path);
        ASSERT_TRUE(packet);
        EXPECT_EQ(xmlOf(*packet), bytes);
        // A kill in the middle of a save leaves its temporary file, which the next save of
        // the target removes.
        interruptedSaves += static_cast<int>(folder.entries().size()) - 1;
        // Alternates the table that the next child finds on disk.
        table::writePacketFile(path, (kill % 2 ? first : second).ref());
        ASSERT_EQ(folder.entries(), std::vector<std::string>{"table.xml"}) << "after kill " << kill;
    }
    // Without a leftover temporary file in any round, the kills would all have missed the saves
    // and the test would have shown nothing.
    EXPECT_GT(interruptedSaves, 0) << "no kill landed inside a save";
}

}  // namespace
