// Saving a table file so that a failure at any step, or the process dying at any moment,
// leaves either the old file or the new one at the target's name, never a mixture: the
// packet goes into a new file in the same folder, which is flushed to disk and then renamed
// over the target in one step; the folder is flushed last, so that the rename lasts too.
// One target cannot be saved that way: a file the user may write in a folder the user may
// not, where no new file can be made. It is overwritten in place, as any editor would, once
// the room for its new content is reserved, so that a full disk refuses the save with the
// file as it was; a failure after that (EIO) can leave it incomplete, and the message says so.
// The packet's XML form is made and written piece by piece, each piece written on a thread of
// its own while the next is made (WrittenBehind), so a save needs no buffer as large as the
// file and takes about the longer of the making and the writing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "file/packet_file.h"
#include "file_descriptor.h"
#include "packet/packet_xml.h"
#include "save_errors.h"
#include "save_target.h"
#include "temporary_file.h"
#include "written_behind.h"

namespace table {
namespace {

// Bytes handed to each write(): few enough system calls, and a buffer that is no burden.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Writes `packet` to `fd`, throwing as `fail` does on the first error. Returns the number of
// bytes written.
template <class Fail>
std::size_t writePacket(int fd, SystemCalls& calls, const PacketRef& packet, Fail fail) {
    // Memory that runs out is the caller's to report: it knows what became of the file.
    WrittenBehind writer(fd, calls);
    writePacketXmlInPieces(packet, kPieceBytes, [&](std::string& piece) {
        if (int error = writer.take(piece))
            fail(std::strerror(error));
    });
    if (int error = writer.finish())
        fail(std::strerror(error));
    return writer.written();
}

// Flushes the folder holding `target`, so that the rename is on disk too. The file is in
// place by now, whatever happens here.
void flushFolder(const std::string& path, const std::string& target, SystemCalls& calls) {
    FileDescriptor folder(
        calls.open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0), calls);
    if (!folder)
        return;  // a folder that cannot be read cannot be flushed either
    const int error = calls.fsync(folder.get());
    // Some file systems cannot flush a folder and say so; their renames are as safe as they get.
    if (error != 0 && error != EINVAL && error != ENOTSUP) {
        throw EFCreateError("The table was saved to \"" + path +
                            "\", but it is not yet known to be on disk: its folder could not be "
                            "flushed, so the save may not survive a power failure. " +
                            std::strerror(error));
    }
}

// The new file got the process's umask; gives it the old file's owner where that is allowed
// (a change of owner clears set-user-ID bits, so it comes first), and its mode.
void keepOwnerAndMode(int fd, const struct stat& existing, const std::string& path,
                      SystemCalls& calls) {
    if (existing.st_uid != calls.effectiveUser() || existing.st_gid != calls.effectiveGroup()) {
        // Only the owner's own user may give a file away: the saved file is then the user's.
        calls.fchown(fd, existing.st_uid, existing.st_gid);
    }
    if (int error = calls.fchmod(fd, existing.st_mode & 07777))
        failCreate(path, std::strerror(error));
}

// Reserves the disk space that `packet` takes in the file `fd`, before the first of its old
// bytes is overwritten, so that a full disk refuses the save with the file as it was. The
// packet's length is measured by making its XML form once without writing it. A file system
// that cannot reserve space is written without, as before; one that copies on write may still
// run out while overwriting.
void reserveRoom(const std::string& path, int fd, const PacketRef& packet, SystemCalls& calls) {
    std::size_t length = 0;
    writePacketXmlInPieces(packet, kPieceBytes,
                           [&](std::string& piece) { length += piece.size(); });
    int error = 0;
    do {
        error = calls.reserveSpace(fd, 0, static_cast<off_t>(length));
    } while (error == EINTR);
    if (error != 0 && error != EOPNOTSUPP && error != ENOSYS) {
        failWrite(path, std::string(std::strerror(error)) +
                            ". The file is as it was: the room for its new content could not be "
                            "reserved");
    }
}

// Overwrites the existing file `target` in place, for a folder where no new file can be made.
void writeInPlace(const std::string& path, const std::string& target,
                  const std::function<PacketRef()>& settle, SystemCalls& calls) {
    const SystemResult<int> opened = calls.open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (!opened)
        failCreate(path, std::strerror(opened.error));
    FileDescriptor file(opened, calls);
    const std::string incomplete =
        "The file was being overwritten in place, as its folder allows no new file, and may now "
        "be incomplete";
    auto fail = [&](const std::string& reason) { failWrite(path, reason + ". " + incomplete); };
    const PacketRef packet = settle();
    reserveRoom(path, file.get(), packet, calls);
    // Cut to its new length only once the new bytes are all there.
    try {
        const std::size_t length = writePacket(file.get(), calls, packet, fail);
        int error = calls.ftruncate(file.get(), static_cast<off_t>(length));
        if (error == 0)
            error = calls.fsync(file.get());
        if (error == 0)
            error = calls.close(file.release());
        if (error != 0)
            fail(std::strerror(error));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory::saving(path, incomplete);
    }
}

// Writes the new file and renames it over the target; returns the target, or nothing when the
// file was overwritten in place. Memory that runs out before the rename leaves the target as
// it was, and one that runs out while writing in place says so.
std::string replaceTarget(const std::string& path, const std::function<PacketRef()>& settle,
                          SystemCalls& calls) {
    SaveTarget target = resolveSaveTarget(path, calls);
    TemporaryFile temporary(calls);
    const mode_t mode = target.existing ? target.existing->st_mode & 07777 : 0666;
    if (int error = temporary.create(target.file, mode)) {
        if (target.existing && (error == EACCES || error == EPERM)) {
            writeInPlace(path, target.file, settle, calls);
            return {};
        }
        failCreate(path, std::strerror(error));
    }
    if (target.existing)
        keepOwnerAndMode(temporary.fd(), *target.existing, path, calls);
    writePacket(temporary.fd(), calls, settle(),
                [&](const std::string& reason) { failWrite(path, reason); });
    int error = calls.fsync(temporary.fd());
    if (error == 0)
        error = temporary.close();
    if (error != 0)
        failWrite(path, std::strerror(error));
    if (int renameError = calls.rename(temporary.path().c_str(), target.file.c_str()))
        failCreate(path, std::strerror(renameError));
    temporary.renamed();
    return std::move(target.file);
}

}  // namespace

void writePacketFile(const std::string& fileName, const std::function<PacketRef()>& settle,
                     SystemCalls& calls) {
    const std::string path = expandFileName(fileName, calls);
    std::string renamedOver;  // the target, once the new file has taken its name
    try {
        renamedOver = replaceTarget(path, settle, calls);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory::saving(path, "Nothing was written to it");
    }
    if (renamedOver.empty())
        return;
    try {
        removeAbandonedTemporaryFiles(renamedOver, calls);
    } catch (const std::bad_alloc&) {
        // The file is saved; the next save removes what this one could not.
    }
    flushFolder(path, renamedOver, calls);
}

void writePacketFile(const std::string& fileName, const PacketRef& packet, SystemCalls& calls) {
    writePacketFile(
        fileName, [&] { return packet; }, calls);
}

}  // namespace table
