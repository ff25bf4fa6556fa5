// Saves that fail, and must fail cleanly: each step of a save made to fail in turn through
// the system calls the save is given, and targets the user may not write, made for real.
// Either way the target keeps its old bytes, no temporary file is left, and the message says
// why.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "faulty_calls.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "other_user.h"
#include "process_guards.h"
#include "store/errors.h"
#include "system/system_calls.h"

namespace {

using file_testing::readBytes;
using file_testing::TempFolder;
using file_testing::writeBytes;
using file_testing::xmlOf;

using file_testing::Call;
using file_testing::Fault;
using file_testing::FaultyCalls;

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

std::string saveWithFaults(const std::string& path, std::vector<Fault> faults) {
    FaultyCalls calls(std::move(faults));
    return save(path, calls);
}

// A call of a save made to fail, and the message the save then gives, "#" standing for the
// file's name.
struct FailingStep {
    const char* step;
    Fault fault;
    std::string message;
};

// `message` with its "#" replaced by the quoted `path`.
std::string naming(std::string message, const std::string& path) {
    return message.replace(message.find('#'), 1, "\"" + path + "\"");
}

// The calls of a save of an existing file, each made to fail in turn.
TEST(SaveFaults, EveryFailingStepLeavesTheOldFileAndNoTemporaryFile) {
    const FailingStep cases[] = {
        {"look at the target", {Call::Lstat, 1, EIO}, "Cannot create file #. Input/output error"},
        {"check it may be written",
         {Call::Access, 1, EROFS},
         "Cannot create file #. Read-only file system"},
        {"create", {Call::Open, 1, EROFS}, "Cannot create file #. Read-only file system"},
        {"hold its lock",
         {Call::Duplicate, 1, EMFILE},
         "Cannot create file #. Too many open files"},
        {"give it the old mode",
         {Call::Fchmod, 1, EPERM},
         "Cannot create file #. Operation not permitted"},
        {"first write", {Call::Write, 1, ENOSPC}, "Cannot write file #. No space left on device"},
        {"second write", {Call::Write, 2, ENOSPC}, "Cannot write file #. No space left on device"},
        {"fourth write", {Call::Write, 4, EIO}, "Cannot write file #. Input/output error"},
        {"flush", {Call::Fsync, 1, EIO}, "Cannot write file #. Input/output error"},
        {"close", {Call::Close, 1, EDQUOT}, "Cannot write file #. Disk quota exceeded"},
        {"rename", {Call::Rename, 1, EBUSY}, "Cannot create file #. Device or resource busy"},
    };
    for (const FailingStep& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        writeBytes(path, "old table\n");
        EXPECT_EQ(saveWithFaults(path, {c.fault}), naming(c.message, path)) << c.step;
        EXPECT_EQ(readBytes(path), "old table\n") << c.step;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"}) << c.step;
    }
}

// The calls whose failure a save survives: a taken temporary name, what only guards against
// a cleaner of abandoned files, the cleaning itself, and a folder that cannot be flushed.
// A file that an earlier save abandoned lies beside the target; it is left where the
// failure keeps it from being removed.
TEST(SaveFaults, SavesDespiteAFailureOfACallItCanDoWithout) {
    const std::string abandoned = ".table.xml.123.tmp";
    const std::vector<std::string> cleaned{"table.xml"}, notCleaned{abandoned, "table.xml"};
    struct Case {
        const char* step;
        Fault fault;
        std::vector<std::string> entries;
    } cases[] = {
        {"a taken temporary name", {Call::Open, 1, EEXIST}, cleaned},
        {"no limit on names known", {Call::LongestName, 1, EINVAL}, cleaned},
        {"no locks on the file system", {Call::LockExclusive, 1, ENOLCK}, cleaned},
        {"the temporary file taken by a cleaner", {Call::LockExclusive, 1, EWOULDBLOCK}, cleaned},
        {"its descriptor not looked at", {Call::Fstat, 1, EIO}, cleaned},
        {"its name not looked at", {Call::Lstat, 2, EIO}, cleaned},
        {"the folder not opened to clean", {Call::Open, 2, EACCES}, notCleaned},
        {"the folder not listed", {Call::Entries, 1, EIO}, notCleaned},
        {"an abandoned file not looked at", {Call::LstatAt, 1, EIO}, notCleaned},
        {"an abandoned file not opened", {Call::OpenAt, 1, EACCES}, notCleaned},
        {"an abandoned file not locked", {Call::LockExclusive, 2, ENOLCK}, notCleaned},
        {"an abandoned file not removed", {Call::UnlinkAt, 1, EROFS}, notCleaned},
        {"the folder not opened to flush", {Call::Open, 3, EACCES}, cleaned},
        {"a folder that cannot be flushed", {Call::Fsync, 2, EINVAL}, cleaned},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        writeBytes(path, "old table\n");
        writeBytes(folder.path(abandoned), "half a table");
        EXPECT_EQ(saveWithFaults(path, {c.fault}), "") << c.step;
        EXPECT_EQ(readBytes(path), xmlOf(kTable)) << c.step;
        EXPECT_EQ(folder.entries(), c.entries) << c.step;
    }
}

// Where no new file can be made in the folder, the file is overwritten in place, and a
// failure there may leave it incomplete; each call of that path made to fail in turn.
TEST(SaveFaults, EveryFailingStepWritingInPlaceSaysTheFileMayBeIncomplete) {
    const Fault noNewFile{Call::Open, 1, EACCES};
    const std::string incomplete =
        ". The file was being overwritten in place, as its folder allows no new file, and may "
        "now be incomplete";
    const FailingStep cases[] = {
        {"open", {Call::Open, 2, EACCES}, "Cannot create file #. Permission denied"},
        {"write",
         {Call::Write, 2, ENOSPC},
         "Cannot write file #. No space left on device" + incomplete},
        {"cut", {Call::Ftruncate, 1, EIO}, "Cannot write file #. Input/output error" + incomplete},
        {"flush", {Call::Fsync, 1, EIO}, "Cannot write file #. Input/output error" + incomplete},
        {"close",
         {Call::Close, 1, EDQUOT},
         "Cannot write file #. Disk quota exceeded" + incomplete},
    };
    for (const FailingStep& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        writeBytes(path, "old table\n");
        EXPECT_EQ(saveWithFaults(path, {noNewFile, c.fault}), naming(c.message, path)) << c.step;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"}) << c.step;
    }
}

// A write failing in a later piece of a save of several fails the save as one of the first
// piece does.
TEST(SaveFaults, AWriteFailingInALaterPieceFailsTheSave) {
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
    EXPECT_EQ(saveWithFaults(path, {{Call::Fsync, 2, EIO}}),
              "The table was saved to \"" + path +
                  "\", but it is not yet known to be on disk: its folder could not be flushed, "
                  "so the save may not survive a power failure. Input/output error");
    EXPECT_EQ(readBytes(path), xmlOf(kTable));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

// A file of another owner, saved by root, keeps its owner; where the file system refuses
// that, the save still goes through, and the file is root's.
TEST(SaveFaults, AFileWhoseOwnerCannotBeKeptIsSavedAsTheUsers) {
    if (!testing_support::canActAsOtherUser())
        GTEST_SKIP() << "needs root, to save a file of another user";
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, "old table\n");
    ASSERT_EQ(chown(path.c_str(), testing_support::kOtherUid, testing_support::kOtherGid), 0);
    EXPECT_EQ(saveWithFaults(path, {{Call::Fchown, 1, EPERM}}), "");
    EXPECT_EQ(readBytes(path), xmlOf(kTable));
    struct stat saved {};
    ASSERT_EQ(stat(path.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, geteuid());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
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

// A save through a symbolic link that cannot be followed to the end changes neither the link
// nor the file it leads to.
TEST(SaveFaults, EveryFailingStepFollowingALinkLeavesTheLinkAndItsFile) {
    struct Case {
        const char* step;
        Fault fault;
        std::string message;
    } cases[] = {
        {"look at the link's folder",
         {Call::Stat, 1, EACCES},
         "Cannot create file #. Permission denied"},
        {"read the link", {Call::Readlink, 1, EIO}, "Cannot create file #. Input/output error"},
        {"look at the file it leads to",
         {Call::Lstat, 2, EIO},
         "Cannot create file #. Input/output error"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string file = folder.path("table.xml"), link = folder.path("link.xml");
        writeBytes(file, "old table\n");
        std::filesystem::create_symlink(file, link);
        EXPECT_EQ(saveWithFaults(link, {c.fault}), naming(c.message, link)) << c.step;
        EXPECT_EQ(readBytes(file), "old table\n") << c.step;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.step;
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.xml", "table.xml"})) << c.step;
    }
}

// A relative name is expanded from the current folder; where that cannot be found, the save
// goes on with the name as given.
TEST(SaveFaults, ARelativeNameIsSavedWhenTheCurrentFolderIsNotKnown) {
    TempFolder folder;
    testing_support::CurrentFolder here(folder.path());
    EXPECT_EQ(saveWithFaults("table.xml", {{Call::CurrentFolder, 1, ENOENT}}), "");
    EXPECT_EQ(readBytes(folder.path("table.xml")), xmlOf(kTable));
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

// Writing in place reserves the room for the new content before the first old byte is
// overwritten: a full disk refuses the save there, with the file as it was.
TEST(SaveFaults, AFullDiskRefusesASaveInPlaceBeforeItOverwritesTheFile) {
    const Fault noNewFile{Call::Open, 1, EACCES};
    for (int error : {ENOSPC, EDQUOT}) {
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        writeBytes(path, "old table\n");
        EXPECT_EQ(saveWithFaults(path, {noNewFile, {Call::ReserveSpace, 1, error}}),
                  naming("Cannot write file #. " + std::string(std::strerror(error)) +
                             ". The file is as it was: the room for its new content could not be "
                             "reserved",
                         path));
        EXPECT_EQ(readBytes(path), "old table\n");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
    }
}

// A file system that cannot reserve space is written in place without.
TEST(SaveFaults, ASaveInPlaceGoesOnWhereSpaceCannotBeReserved) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, "old table\n");
    EXPECT_EQ(saveWithFaults(path, {{Call::Open, 1, EACCES}, {Call::ReserveSpace, 1, EOPNOTSUPP}}),
              "");
    EXPECT_EQ(readBytes(path), xmlOf(kTable));
}

}  // namespace
