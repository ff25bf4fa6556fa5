// Saving a table file so that a failure at any step, or the process dying at any moment,
// leaves either the old file or the new one at the target's name, never a mixture: the
// packet goes into a new file in the same folder, which is flushed to disk and then renamed
// over the target in one step; the folder is flushed last, so that the rename lasts too.
// The packet's XML form is made piece by piece while the piece before is being written, so a
// save costs little more than the writing alone and needs no buffer as large as the file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <random>

#include "file/packet_file.h"
#include "overlapped_writer.h"
#include "packet/packet_xml.h"
#include "save_system_calls.h"
#include "store/errors.h"

namespace table {
namespace internal {

SaveSystemCalls& saveSystemCalls() {
    static SaveSystemCalls calls = {
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        ::write,
        ::fsync,
        ::close,
        ::rename,
    };
    return calls;
}

}  // namespace internal

namespace {

using internal::saveSystemCalls;

// Bytes handed to each write(): large enough for the hand-over to the writing thread to cost
// little, small enough for the buffers to be no burden.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

[[noreturn]] void failSave(const char* what, const std::string& path, const std::string& reason) {
    throw EFCreateError(std::string(what) + " \"" + path + "\". " + reason);
}

// Where the bytes go: the file a symbolic link at `path` leads to, or `path` itself.
std::string resolveTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;  // a dangling link is replaced by the file
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// A new file next to `target` with a name no other file has, open for writing.
class TemporaryFile {
public:
    TemporaryFile(const std::string& target, mode_t mode) {
        std::size_t slash = target.rfind('/');
        std::string folder = target.substr(0, slash + 1);
        std::string base = target.substr(slash + 1);
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder + "." + base + "." + std::to_string(random() % 1000000000) + ".tmp";
            fd_ = saveSystemCalls().open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                         mode);
            if (fd_ >= 0 || errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            failSave("Cannot create file", target, std::strerror(errno));
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the file; returns false, with errno set, when closing reports an error.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return saveSystemCalls().close(fd) == 0;
    }
    // The file now has another name; nothing is left to remove.
    void renamed() { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

// Flushes the folder holding `target`, so that the rename is on disk too.
void flushFolder(const std::string& target) {
    std::string folder = target.substr(0, target.rfind('/') + 1);
    int fd = saveSystemCalls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return;  // a folder that cannot be read cannot be flushed either
    int flushed = saveSystemCalls().fsync(fd);
    int error = errno;
    saveSystemCalls().close(fd);
    // Some file systems cannot flush a folder and say so; their renames are as safe as they get.
    if (flushed != 0 && error != EINVAL && error != ENOTSUP) {
        throw EFCreateError("The table was saved to \"" + target +
                            "\", but its folder could not be flushed to disk, so the save may "
                            "not survive a power failure. " +
                            std::strerror(error));
    }
}

// The new file got the process's umask; gives it the old file's owner where that is allowed
// (a change of owner clears set-user-ID bits, so it comes first), and its mode.
void keepOwnerAndMode(int fd, const struct stat& existing, const std::string& path) {
    if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
        [[maybe_unused]] int ignored = fchown(fd, existing.st_uid, existing.st_gid);
    }
    if (fchmod(fd, existing.st_mode & 07777) != 0) {
        failSave("Cannot create file", path, std::strerror(errno));
    }
}

}  // namespace

void writePacketFile(const std::string& fileName, const PacketRef& packet) {
    const std::string path = expandFileName(fileName);
    const std::string target = resolveTarget(path);
    struct stat existing {};
    bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) {
        failSave("Cannot create file", path, std::strerror(EISDIR));
    }
    if (replacing && !S_ISREG(existing.st_mode)) {
        failSave("Cannot create file", path, "It is not a regular file");
    }

    // The file is created with the first piece, once the packet is known to be writable.
    std::optional<TemporaryFile> temporary;
    std::optional<OverlappedWriter> writer;
    auto writePiece = [&](std::string& piece) {
        if (!temporary) {
            temporary.emplace(target, replacing ? existing.st_mode & 07777 : 0666);
            if (replacing)
                keepOwnerAndMode(temporary->fd(), existing, path);
            writer.emplace(temporary->fd());
        }
        if (!writer->write(piece))
            failSave("Cannot write file", path, std::strerror(errno));
    };
    try {
        writePacketXmlInPieces(packet, kPieceBytes, writePiece);
    } catch (const std::bad_alloc&) {
        failSave("Cannot create file", path, std::strerror(ENOMEM));
    }
    if (!writer->finish() || saveSystemCalls().fsync(temporary->fd()) != 0 || !temporary->close()) {
        failSave("Cannot write file", path, std::strerror(errno));
    }
    if (saveSystemCalls().rename(temporary->path().c_str(), target.c_str()) != 0) {
        failSave("Cannot create file", path, std::strerror(errno));
    }
    temporary->renamed();
    flushFolder(target);
}

}  // namespace table
