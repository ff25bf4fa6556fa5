// Saves that fail, and must fail cleanly: each step of a save made to fail in turn through
// the system calls the save is given, and targets the user may not write, made for real.
// Either way the target keeps its old bytes, no temporary file is left, and the message says
// why.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "file/packet_file.h"
#include "file/system_calls.h"
#include "file_test_support.h"
#include "other_user.h"
#include "process_guards.h"
#include "store/errors.h"

namespace {

using file_testing::readBytes;
using file_testing::TempFolder;
using file_testing::writeBytes;
using file_testing::xmlOf;

enum class Call { Open, Write, Fsync, Close, Rename, Count };

// The one call that fails: the `nth` call (from 1) of its kind fails with `error`.
struct Fault {
    Call call;
    int nth;
    int error;
};

// The system's calls but for one that fails. Writes before it write half of what they are
// given, so that a save takes several writes.
class FaultyCalls : public table::SystemCalls {
public:
    explicit FaultyCalls(Fault fault) : fault_(fault) {}

    int open(const char* path, int flags, mode_t mode) override {
        return failsNow(Call::Open) ? -1 : ::open(path, flags, mode);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return failsNow(Call::Write) ? -1 : ::write(fd, data, size > 1 ? size / 2 : size);
    }
    int fsync(int fd) override { return failsNow(Call::Fsync) ? -1 : ::fsync(fd); }
    int close(int fd) override {
        if (failsNow(Call::Close)) {
            ::close(fd);
            return -1;
        }
        return ::close(fd);
    }
    int rename(const char* from, const char* to) override {
        return failsNow(Call::Rename) ? -1 : ::rename(from, to);
    }

private:
    bool failsNow(Call call) {
        int count = ++counts_[static_cast<int>(call)];
        if (fault_.call != call || count != fault_.nth)
            return false;
        errno = fault_.error;
        return true;
    }

    Fault fault_;
    int counts_[static_cast<int>(Call::Count)] = {};
};

const table::DataPacket kTable =
    testing_support::contactPacket({{1, "Anna", "1"}, {2, "Boris", "2"}});

// Saves `kTable` to `path`; returns the error's message, "" when the save succeeded.
std::string save(const std::string& path,
                 table::SystemCalls& calls = table::SystemCalls::system()) {
    try {
        table::writePacketFile(path, kTable.ref(), calls);
    } catch (const table::EFCreateError& e) {
        return e.what();
    }
    return "";
}

std::string saveWithFault(const std::string& path, Fault fault) {
    FaultyCalls calls(fault);
    return save(path, calls);
}

// `message` with its "#" replaced by the quoted `path`.
std::string naming(std::string message, const std::string& path) {
    return message.replace(message.find('#'), 1, "\"" + path + "\"");
}

TEST(SaveFaults, EveryFailingStepLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* step;
        Fault fault;
        std::string message;
    } cases[] = {
        {"create", {Call::Open, 1, EROFS}, "Cannot create file #. Read-only file system"},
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
        EXPECT_EQ(saveWithFault(path, c.fault), naming(c.message, path)) << c.step;
        EXPECT_EQ(readBytes(path), "old table\n") << c.step;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"}) << c.step;
    }
}

// The writes of a save of several pieces after the first are made by a thread of
// their own; a failure there fails the save as one of the first piece does.
TEST(SaveFaults, AWriteFailingOnTheWritingThreadFailsTheSave) {
    const table::DataPacket packet = file_testing::tableOfManyPieces();
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, "old table\n");
    // A piece takes about 21 writes of halves, so the 30th is in the second piece.
    FaultyCalls calls({Call::Write, 30, EIO});
    try {
        table::writePacketFile(path, packet.ref(), calls);
        ADD_FAILURE() << "saved";
    } catch (const table::EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), naming("Cannot write file #. Input/output error", path));
    }
    EXPECT_EQ(readBytes(path), "old table\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

TEST(SaveFaults, AFailedFolderFlushSaysTheTableIsSavedButNotYetKnownToBeOnDisk) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, "old table\n");
    EXPECT_EQ(saveWithFault(path, {Call::Fsync, 2, EIO}),
              "The table was saved to \"" + path +
                  "\", but it is not yet known to be on disk: its folder could not be flushed, "
                  "so the save may not survive a power failure. Input/output error");
    EXPECT_EQ(readBytes(path), xmlOf(kTable));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

TEST(SaveFaults, SavesDespiteATakenTemporaryNameOrAFolderThatCannotBeFlushed) {
    for (Fault fault : {Fault{Call::Open, 1, EEXIST}, Fault{Call::Fsync, 2, EINVAL}}) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        EXPECT_EQ(saveWithFault(path, fault), "");
        EXPECT_EQ(readBytes(path), xmlOf(kTable));
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
    }
}

// Real targets that may not be written, as root too: each is refused before anything is
// written, and is left as it was.
TEST(SaveFaults, ATargetTheUserMayNotWriteIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string message;
    } cases[] = {
        {"a read-only file",
         [](const std::string& path) {
             writeBytes(path, "old table\n");
             chmod(path.c_str(), 0444);
         },
         "Cannot create file #. Permission denied"},
        {"a file no one may read or write",
         [](const std::string& path) {
             writeBytes(path, "old table\n");
             chmod(path.c_str(), 0);
         },
         "Cannot create file #. Permission denied"},
        {"a named pipe", [](const std::string& path) { mkfifo(path.c_str(), 0666); },
         "Cannot create file #. It is not a regular file"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "Cannot create file #. Is a directory"},
        {"a link to a device",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); },
         "Cannot create file #. It is not a regular file"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        c.make(path);
        struct stat before {
        }, after{};
        ASSERT_EQ(lstat(path.c_str(), &before), 0) << c.what;
        EXPECT_EQ(save(path), naming(c.message, path)) << c.what;
        ASSERT_EQ(lstat(path.c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        EXPECT_EQ(after.st_size, before.st_size) << c.what;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"}) << c.what;
    }
}

// A folder others may write to, with the sticky bit, such as a shared drop folder.
void makeShared(const std::string& folder, uid_t owner) {
    ASSERT_EQ(chown(folder.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
}

TEST(SaveFaults, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (!testing_support::canActAsOtherUser())
        GTEST_SKIP() << "needs root, to plant a link as another user";
    TempFolder shared, mine;
    makeShared(shared.path(), geteuid());
    const std::string victim = mine.path("letters.txt"), link = shared.path("test.xml");
    writeBytes(victim, "my letters\n");
    std::filesystem::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), testing_support::kOtherUid, testing_support::kOtherGid), 0);
    EXPECT_EQ(save(link), naming("Cannot create file #. It is a symbolic link of another user in "
                                 "a folder that others may write to",
                                 link));
    EXPECT_EQ(readBytes(victim), "my letters\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(shared.entries(), std::vector<std::string>{"test.xml"});
}

// Writing in place, for a folder where no new file can be made, is the one save that can
// leave the file incomplete; its message says so.
TEST(SaveFaults, AFailureWritingInPlaceSaysTheFileMayBeIncomplete) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, "old table\n");
    ASSERT_EQ(chown(path.c_str(),
                    testing_support::canActAsOtherUser() ? testing_support::kOtherUid : geteuid(),
                    static_cast<gid_t>(-1)),
              0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    std::string message = testing_support::runAsUnprivilegedUser([&] {
        testing_support::FileSizeLimit limit(100);
        return save(path);
    });
    EXPECT_EQ(message, naming("Cannot write file #. File too large. The file was being "
                              "overwritten in place, as its folder allows no new file, and may "
                              "now be incomplete",
                              path));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

}  // namespace
