// Table files on a real file system: expanded names, reads, and saves that replace a file
// whole, keep its permissions and fail with the system's reason.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file/packet_file.h"
#include "file_test_support.h"
#include "store/errors.h"

namespace {

using file_testing::readBytes;
using file_testing::TempFolder;
using file_testing::writeBytes;
using file_testing::xmlOf;
using testing_support::contactPacket;

const table::DataPacket kTable = contactPacket({{1, "Anna", "1"}, {2, "Boris", "2"}});
const std::string kOldContent = "the previous file\n";

template <class E, class F>
void expectError(F&& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.what(), message);
    }
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(ExpandFileName, GivesTheAbsolutePathWithDotsResolved) {
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::string name, expanded;
    } cases[] = {
        {"test.xml", here + "/test.xml"},
        {"./a/../b/./test.xml", here + "/b/test.xml"},
        {"/tmp//x/./y/../test.xml", "/tmp/x/test.xml"},
        {"/test.xml", "/test.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table::expandFileName(c.name), c.expanded) << c.name;
}

TEST(ReadPacketFile, ReportsWhyAFileCannotBeOpened) {
    TempFolder folder;
    expectError<table::EFOpenError>(
        [&] { table::readPacketFile(folder.path("missing.xml")); },
        "Cannot open file \"" + folder.path("missing.xml") + "\". No such file or directory");
    expectError<table::EFOpenError>([&] { table::readPacketFile(folder.path() + "/./"); },
                                    "Cannot open file \"" + folder.path() + "/\". Is a directory");
}

TEST(ReadPacketFile, RefusesAFileLargerThanMemoryCanHold) {
    TempFolder folder;
    const std::string huge = folder.path("huge.xml");
    // A sparse file as large as the machine's memory takes no room on disk.
    long long memory = static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    writeBytes(huge, "");
    ASSERT_EQ(truncate(huge.c_str(), memory), 0) << std::strerror(errno);
    try {
        table::readPacketFile(huge);
        ADD_FAILURE() << "a file as large as memory was read";
    } catch (const table::EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + huge + "\". The file is ", 0),
                  0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("too large to open with the memory available"),
                  std::string::npos)
            << e.what();
    }
}

TEST(WritePacketFile, CreatesANewFileWithTheUmasksPermissions) {
    TempFolder folder;
    mode_t previous = umask(027);
    table::writePacketFile(folder.path("new.xml"), kTable.ref());
    umask(previous);
    EXPECT_EQ(readBytes(folder.path("new.xml")), xmlOf(kTable));
    EXPECT_EQ(modeOf(folder.path("new.xml")), 0640u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"new.xml"});
}

TEST(WritePacketFile, ReplacesAFileWholeAndKeepsItsPermissions) {
    TempFolder folder;
    for (mode_t mode : {0600u, 0604u, 0666u}) {
        const std::string path = folder.path("table.xml");
        writeBytes(path, kOldContent);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        table::writePacketFile(path, kTable.ref());
        EXPECT_EQ(readBytes(path), xmlOf(kTable));
        EXPECT_EQ(modeOf(path), mode);
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

TEST(WritePacketFile, SavesThroughASymbolicLinkAndKeepsTheLink) {
    TempFolder folder;
    writeBytes(folder.path("real.xml"), kOldContent);
    std::filesystem::create_symlink("real.xml", folder.path("link.xml"));
    table::writePacketFile(folder.path("link.xml"), kTable.ref());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("link.xml")));
    EXPECT_EQ(readBytes(folder.path("real.xml")), xmlOf(kTable));
}

TEST(WritePacketFile, ReportsATargetThatCannotBeCreated) {
    TempFolder folder;
    const std::string inMissingFolder = folder.path("missing/table.xml");
    expectError<table::EFCreateError>(
        [&] { table::writePacketFile(inMissingFolder, kTable.ref()); },
        "Cannot create file \"" + inMissingFolder + "\". No such file or directory");
    std::filesystem::create_directory(folder.path("folder.xml"));
    expectError<table::EFCreateError>(
        [&] { table::writePacketFile(folder.path("folder.xml"), kTable.ref()); },
        "Cannot create file \"" + folder.path("folder.xml") + "\". Is a directory");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"folder.xml"});
}

TEST(WritePacketFile, AFileSizeLimitLeavesTheOldFileAndNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, kOldContent);
    // Past the limit write() fails with EFBIG, once SIGXFSZ no longer ends the process.
    struct sigaction ignore {
    }, previousAction{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        table::writePacketFile(path, kTable.ref());
    } catch (const table::EFCreateError& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_EQ(message, "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(readBytes(path), kOldContent);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

TEST(WritePacketFile, ATableOfManyPiecesReadsBackAsTheSamePacket) {
    TempFolder folder;
    std::vector<testing_support::ContactRow> rows;
    for (int i = 0; i < 40000; ++i)
        rows.push_back({i, "Name " + std::to_string(i), "+7 900"});
    const table::DataPacket packet = contactPacket(rows);
    table::writePacketFile(folder.path("t.xml"), packet.ref());
    EXPECT_EQ(readBytes(folder.path("t.xml")), xmlOf(packet));
    std::optional<table::DataPacket> back = table::readPacketFile(folder.path("t.xml"));
    ASSERT_TRUE(back);
    file_testing::expectSamePacket(*back, packet);
}

TEST(ReadPacketFile, ReadsAFileWhoseSizeIsNotKnownAhead) {
    TempFolder folder;
    const std::string fifo = folder.path("pipe.xml");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<testing_support::ContactRow> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({i, "Name " + std::to_string(i), "+7 900"});
    const std::string xml = xmlOf(contactPacket(rows));
    std::thread writer([&] { writeBytes(fifo, xml); });
    std::optional<table::DataPacket> packet = table::readPacketFile(fifo);
    writer.join();
    ASSERT_TRUE(packet);
    EXPECT_EQ(xmlOf(*packet), xml);
}

}  // namespace
