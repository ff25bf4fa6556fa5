// Table files on a real file system: expanded names, reads, and saves that replace a file
// whole, keep its permissions and fail with the system's reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "expect_throw.h"
#include "faulty_calls.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "machine_calls.h"
#include "other_user.h"
#include "process_guards.h"
#include "store/errors.h"

namespace {

using file_testing::Machine;
using file_testing::MachineCalls;
using file_testing::readBytes;
using file_testing::TempFolder;
using file_testing::writeBytes;
using file_testing::xmlOf;
using testing_support::contactPacket;
using testing_support::expectThrowWithMessage;

const table::DataPacket kTable = contactPacket({{1, "Anna", "1"}, {2, "Boris", "2"}});
const std::string kOldContent = "the previous file\n";
constexpr std::uint64_t kNoLimit = table::SystemCalls::kNoLimit;
constexpr std::uint64_t kLargeMachine = std::uint64_t{64} << 30;

// Gives the permission bits with the set-ID and sticky bits, without the file type. It follows a
// symbolic link to its target. If stat fails, the test is marked failed and the result is 0, as
// the structure starts zeroed.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The names need not exist. In the second case a is cancelled by the dots after it and the single
// dot is dropped, which leaves b/test.xml under the current folder; in the third the doubled slash
// also becomes one.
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
    expectThrowWithMessage<table::EFOpenError>(
        [&] { table::readPacketFile(folder.path("missing.xml")); },
        "Cannot open file \"" + folder.path("missing.xml") + "\". No such file or directory");
    // The message carries the expanded name, in which "/./" has shrunk to a single slash.
    expectThrowWithMessage<table::EFOpenError>(
        [&] { table::readPacketFile(folder.path() + "/./"); },
        "Cannot open file \"" + folder.path() + "/\". Is a directory");
}

// Each call of a read made to fail in turn; an interrupted read is resumed.
TEST(ReadPacketFile, ReportsTheFailureOfEachCallAndResumesAnInterruptedRead) {
    using file_testing::Call;
    // A fault names a call, which occurrence of it fails, and the error it reports. The second
    // read has to fail as well: a reader that took the first piece for the whole file would never
    // reach that fault, and the expected exception would not come.
    struct Case {
        const char* step;
        file_testing::Fault fault;
        std::string reason;  // "" when the table is read
    } cases[] = {
        {"look at the name", {Call::Stat, 1, EACCES}, "Permission denied"},
        {"open", {Call::Open, 1, EMFILE}, "Too many open files"},
        {"look at the file opened", {Call::Fstat, 1, EIO}, "Input/output error"},
        {"read", {Call::Read, 1, EIO}, "Input/output error"},
        {"read to the end", {Call::Read, 2, EIO}, "Input/output error"},
        {"interrupted read", {Call::Read, 1, EINTR}, ""},
    };
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, xmlOf(kTable));
    for (const Case& c : cases) {
        // Created anew for each case, so one case's calls do not count towards the next one's
        // fault.
        file_testing::FaultyCalls calls(c.fault);
        if (c.reason.empty()) {
            EXPECT_EQ(xmlOf(*table::readPacketFile(path, calls)), xmlOf(kTable)) << c.step;
            continue;
        }
        expectThrowWithMessage<table::EFOpenError>(
            [&] { table::readPacketFile(path, calls); },
            "Cannot open file \"" + path + "\". " + c.reason);
    }
}

// A file larger than a quarter of the memory the process can have is refused before it is
// read, whether the machine or the process's limit is the smaller.
TEST(ReadPacketFile, RefusesAFileLargerThanMemoryCanHold) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, xmlOf(kTable));
    // The read asks for one byte more than the file, to find its end.
    const std::uint64_t fits = 4 * (xmlOf(kTable).size() + 1);
    const Machine machines[] = {
        {fits - 4, kNoLimit, kNoLimit},
        {kLargeMachine, fits - 4, kNoLimit},
        {kLargeMachine, kNoLimit, fits - 4},
    };
    for (const Machine& machine : machines) {
        MachineCalls calls(machine);
        expectThrowWithMessage<table::EFOpenError>(
            [&] { table::readPacketFile(path, calls); },
            "Cannot open file \"" + path +
                "\". The file is 1 MB or more, too large to open with the memory available");
    }
    MachineCalls calls({fits, kNoLimit, kNoLimit});
    EXPECT_EQ(xmlOf(*table::readPacketFile(path, calls)), xmlOf(kTable));
}

// Records larger than half of what the process may have are refused before they take their
// memory, the process's limit counting as the machine's does.
TEST(ReadPacketFile, RefusesRecordsLargerThanHalfTheMemory) {
    // Empty rows of three fields: each takes some eighty bytes of records for seven of file.
    std::string rows;
    for (int i = 0; i < 200'000; ++i)
        rows += "<ROW/>\n";
    std::string text = xmlOf(contactPacket({}));
    text.insert(text.find("</ROWDATA>"), rows);
    TempFolder folder;
    const std::string path = folder.path("empty-rows.xml");
    writeBytes(path, text);
    const std::uint64_t fileFits = 4 * (text.size() + 1);
    for (const Machine& machine :
         {Machine{fileFits, kNoLimit, kNoLimit}, Machine{kLargeMachine, fileFits, kNoLimit},
          Machine{kLargeMachine, kNoLimit, fileFits}}) {
        MachineCalls calls(machine);
        expectThrowWithMessage<table::EPacketError>(
            [&] { table::readPacketFile(path, calls); },
            "Cannot read table file \"" + path +
                "\" at line 11, column 10: the table is too large "
                "to open with the memory available: its 3 fields by 200000 rows would need 15 MB "
                "or "
                "more");
    }
    MachineCalls large({kLargeMachine, kNoLimit, kNoLimit});
    EXPECT_EQ(table::readPacketFile(path, large)->rows.liveCount(), 200'000u);
}

TEST(WritePacketFile, CreatesANewFileWithTheUmasksPermissions) {
    TempFolder folder;
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The mask belongs to the
    // whole process, so it is put back straight after the save.
    mode_t previous = umask(027);
    table::writePacketFile(folder.path("new.xml"), kTable.ref());
    umask(previous);
    EXPECT_EQ(readBytes(folder.path("new.xml")), xmlOf(kTable));
    EXPECT_EQ(modeOf(folder.path("new.xml")), 0640u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"new.xml"});
}

TEST(WritePacketFile, ReplacesAFileWholeAndKeepsItsPermissions) {
    TempFolder folder;
    // A common mask such as 022 would turn 0666 into 0644 for a newly created file, so the old
    // mode has to be set on the replacement explicitly.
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
    // A relative link target is resolved from the link's own folder, not from the current one.
    // Renaming the new file onto the link would replace the link itself, so the save must find the
    // real file first.
    std::filesystem::create_symlink("real.xml", folder.path("link.xml"));
    table::writePacketFile(folder.path("link.xml"), kTable.ref());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("link.xml")));
    EXPECT_EQ(readBytes(folder.path("real.xml")), xmlOf(kTable));
}

TEST(WritePacketFile, ReportsATargetThatCannotBeCreated) {
    TempFolder folder;
    const std::string inMissingFolder = folder.path("missing/table.xml");
    expectThrowWithMessage<table::EFCreateError>(
        [&] { table::writePacketFile(inMissingFolder, kTable.ref()); },
        "Cannot create file \"" + inMissingFolder + "\". No such file or directory");
    std::filesystem::create_directory(folder.path("folder.xml"));
    expectThrowWithMessage<table::EFCreateError>(
        [&] { table::writePacketFile(folder.path("folder.xml"), kTable.ref()); },
        "Cannot create file \"" + folder.path("folder.xml") + "\". Is a directory");
    // Neither failure may leave a temporary file, in particular not beside the folder that has the
    // target's name.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"folder.xml"});
}

TEST(WritePacketFile, AFileSizeLimitLeavesTheOldFileAndNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    writeBytes(path, kOldContent);
    expectThrowWithMessage<table::EFCreateError>(
        [&] {
            // The limit ends when the exception leaves the lambda. By then the file has been
            // created, so the message says "Cannot write" where the failures above say "Cannot
            // create".
            testing_support::FileSizeLimit limit(100);
            table::writePacketFile(path, kTable.ref());
        },
        "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(readBytes(path), kOldContent);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

TEST(WritePacketFile, ATableOfManyPiecesReadsBackAsTheSamePacket) {
    TempFolder folder;
    const table::DataPacket packet = file_testing::tableOfManyPieces();
    table::writePacketFile(folder.path("t.xml"), packet.ref());
    const std::string bytes = readBytes(folder.path("t.xml"));
    // Guards the test itself: with 4 MiB or less, the table might no longer be long enough to be
    // written in many pieces.
    ASSERT_GT(bytes.size(), std::size_t{4} << 20);
    // Writing piece by piece must give the same bytes as the XML built in memory, with nothing
    // lost or doubled where pieces meet.
    EXPECT_EQ(bytes, xmlOf(packet));
    std::optional<table::DataPacket> back = table::readPacketFile(folder.path("t.xml"));
    ASSERT_TRUE(back);
    file_testing::expectSamePacket(*back, packet);
}

TEST(WritePacketFile, AFailureInAnyPieceLeavesTheOldFileAndNoTemporaryFile) {
    const table::DataPacket packet = file_testing::tableOfManyPieces();
    const std::size_t size = xmlOf(packet).size();
    // In the first piece, a later one, and the last.
    for (std::size_t limit : {std::size_t{100}, std::size_t{5} << 19, size - 10}) {
        // A new folder for each limit, so a file left behind in one round cannot affect the next.
        TempFolder folder;
        const std::string path = folder.path("table.xml");
        writeBytes(path, kOldContent);
        expectThrowWithMessage<table::EFCreateError>(
            [&] {
                testing_support::FileSizeLimit fileSizeLimit(limit);
                table::writePacketFile(path, packet.ref());
            },
            "Cannot write file \"" + path + "\". File too large");
        EXPECT_EQ(readBytes(path), kOldContent) << limit;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"}) << limit;
    }
}

// Files that are not regular files are refused before a byte is read: a pipe without a
// writer would block the open for ever, a device may never end.
TEST(ReadPacketFile, RefusesAtOnceWhatIsNotARegularFile) {
    TempFolder folder;
    const std::string pipe = folder.path("pipe.xml"), socketFile = folder.path("socket.xml"),
                      deviceLink = folder.path("zero.xml");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The link must be followed to find out what it leads to, while the message still names the
    // link.
    std::filesystem::create_symlink("/dev/zero", deviceLink);
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strcpy below copies into a fixed array, so the path must fit with its terminating zero.
    ASSERT_LT(socketFile.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketFile.c_str());
    // Binding is what creates the socket's file in the folder.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {pipe, socketFile, deviceLink, std::string("/dev/zero"),
                                    std::string("/dev/null"), std::string("/dev/urandom")}) {
        expectThrowWithMessage<table::EFOpenError>(
            [&] { table::readPacketFile(path); },
            "Cannot open file \"" + path + "\". It is not a regular file");
    }
    close(listening);
}

// The kernel's rule for links in sticky folders that others may write to: a link is followed
// where the user or the folder's owner owns it, or where the folder is not of that kind.
TEST(WritePacketFile, SavesThroughTheUsersOwnLinkInASharedFolder) {
    TempFolder shared, mine;
    // Sticky and writable by everyone, the mode usual for /tmp. The link made below belongs to the
    // user who saves, which is why it is followed.
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    writeBytes(mine.path("real.xml"), kOldContent);
    std::filesystem::create_symlink(mine.path("real.xml"), shared.path("test.xml"));
    table::writePacketFile(shared.path("test.xml"), kTable.ref());
    EXPECT_EQ(readBytes(mine.path("real.xml")), xmlOf(kTable));
    EXPECT_TRUE(std::filesystem::is_symlink(shared.path("test.xml")));
}

TEST(WritePacketFile, FollowsAnotherUsersLinkWhereTheKernelWould) {
    if (!testing_support::canActAsOtherUser())
        GTEST_SKIP() << "needs root, to make links and folders of another user";
    const uid_t me = geteuid(), other = testing_support::kOtherUid;
    // Each case meets one condition under which the kernel follows a link: its owner also owns the
    // folder, the folder is not sticky, or others may not write to the folder.
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
    } cases[] = {
        {"a shared folder of the link's owner", 01777, other},
        {"a folder others may write to, not sticky", 0777, me},
        {"a sticky folder only its owner may write to", 01755, me},
    };
    for (const Case& c : cases) {
        TempFolder folder, mine;
        writeBytes(mine.path("real.xml"), kOldContent);
        const std::string link = folder.path("test.xml");
        std::filesystem::create_symlink(mine.path("real.xml"), link);
        // lchown changes the owner of the link itself, where chown would change that of real.xml
        // behind it.
        ASSERT_EQ(lchown(link.c_str(), other, testing_support::kOtherGid), 0);
        // A group of -1 leaves the folder's group as it is.
        ASSERT_EQ(chown(folder.path().c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chmod(folder.path().c_str(), c.folderMode), 0);
        table::writePacketFile(link, kTable.ref());
        EXPECT_EQ(readBytes(mine.path("real.xml")), xmlOf(kTable)) << c.what;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.what;
    }
}

// Every name that can be opened can be saved: the temporary file's name is kept within the
// folder's limit on names (255 bytes here) however long the target's is.
TEST(WritePacketFile, SavesUnderTheLongestNamesTheFolderAllows) {
    TempFolder folder;
    std::vector<std::string> names;
    // The length includes the four bytes of ".xml": 255 gives 251 letters and the ending. A
    // temporary name of the form .table.xml.42.tmp adds eight bytes to its target's, which would
    // make 263, so long names have to be shortened.
    for (std::size_t length : {240u, 241u, 250u, 255u})
        names.push_back(std::string(length - 4, 'n') + ".xml");
    // The limit counts bytes, not letters: 125 times 2 plus 5 is 255.
    std::string cyrillic;  // 125 letters of two bytes and "a.xml": 255 bytes
    for (int i = 0; i < 125; ++i)
        cyrillic += "ы";
    names.push_back(cyrillic + "a.xml");
    for (const std::string& name : names) {
        ASSERT_LE(name.size(), 255u);
        table::writePacketFile(folder.path(name), kTable.ref());
        // The first save creates the file and this one replaces it, so both ways are tried with
        // each length.
        table::writePacketFile(folder.path(name), kTable.ref());  // over the file just saved
        EXPECT_EQ(readBytes(folder.path(name)), xmlOf(kTable)) << name.size();
        std::filesystem::remove(folder.path(name));
        // With the target removed, anything still listed would be a temporary file under a
        // shortened name.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << name.size();
    }
}

// A writable file in a folder the user may not write to, such as a shared folder: no new
// file can be made beside it, so the save writes the file itself.
TEST(WritePacketFile, OverwritesInPlaceAFileWhoseFolderAllowsNoNewFile) {
    TempFolder folder;
    const std::string path = folder.path("table.xml");
    // Writing the shorter table over this without cutting the file would leave a tail of x after
    // the XML.
    writeBytes(path, std::string(10000, 'x'));  // longer than the table: cut to its length
    // Run as root, the test hands the file to the other user, because mode 0644 lets only the
    // owner write. Otherwise the file stays with the current user.
    ASSERT_EQ(chown(path.c_str(),
                    testing_support::canActAsOtherUser() ? testing_support::kOtherUid : geteuid(),
                    static_cast<gid_t>(-1)),
              0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // Without write permission on the folder, neither a temporary file nor a rename is possible
    // there.
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // The save runs with the rights of an ordinary user, since root would not be stopped by the
    // folder's mode. The returned word shows that it got to its end without an exception.
    EXPECT_EQ(testing_support::runAsUnprivilegedUser([&] {
                  table::writePacketFile(path, kTable.ref());
                  return std::string("saved");
              }),
              "saved");
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(readBytes(path), xmlOf(kTable));
    // The same inode means that the file was written in place; a replacement by rename would have
    // brought a new one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
}

// Temporary files of saves that died are removed by the next save of the same target; one
// a live save still holds, and those of other targets, are left.
TEST(WritePacketFile, RemovesTheTemporaryFilesOfDeadSavesOfTheSameTarget) {
    TempFolder folder;
    // Written in byte order, with the dotted names first, to compare directly with the folder's
    // listing.
    const std::vector<std::string> kept = {".other.xml.77.tmp", ".table.xml.12x.tmp",
                                           ".table.xml.42.tmp", ".table.xml.tmp", "table.xml"};
    // Only a dot, the target's name, a number and .tmp mark a leftover of this target, so the
    // first two go. Of the rest, one belongs to another target, one has 12x where the number
    // should be, and one has no number at all.
    for (const char* name : {".table.xml.1.tmp", ".table.xml.123456789.tmp", ".other.xml.77.tmp",
                             ".table.xml.12x.tmp", ".table.xml.tmp"}) {
        writeBytes(folder.path(name), "left by a save that died");
    }
    // A save still writing holds its file locked.
    writeBytes(folder.path(".table.xml.42.tmp"), "being written");
    // A flock lock belongs to the open file, not to the process, so the save below meets it as a
    // foreign lock although it runs in the same process. Opening for reading is enough to take an
    // exclusive one.
    int live = open(folder.path(".table.xml.42.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    table::writePacketFile(folder.path("table.xml"), kTable.ref());
    // Closing the descriptor releases the lock, so this has to wait until the save is done.
    close(live);
    EXPECT_EQ(folder.entries(), kept);
    EXPECT_EQ(readBytes(folder.path("table.xml")), xmlOf(kTable));
}

}  // namespace
