#include "save_target.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "save_errors.h"

namespace table {
namespace {

// As many links as the kernel follows in one name.
constexpr int kMostLinks = 40;

// The kernel's rule for shared folders (fs.protected_symlinks), applied whether or not the
// system has it on: in a sticky folder that others may write to, only a link of the user or
// of the folder's owner is followed, so that no one can plant a link that turns a save onto
// a file of the user's choosing.
void checkLinkMayBeFollowed(const std::string& path, const std::string& link,
                            const struct stat& linkInfo, SystemCalls& calls) {
    struct stat folder {};
    if (int error = calls.stat(folderOf(link).c_str(), folder))
        failCreate(path, std::strerror(error));
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (shared && linkInfo.st_uid != calls.effectiveUser() && linkInfo.st_uid != folder.st_uid) {
        failCreate(path,
                   "It is a symbolic link of another user in a folder that others may write to");
    }
}

// The name the link at `link` holds, made absolute against the link's folder.
std::string linkDestination(const std::string& path, const std::string& link, SystemCalls& calls) {
    const SystemResult<std::string> destination = calls.readlink(link.c_str());
    if (!destination)
        failCreate(path, std::strerror(destination.error));
    const std::string& name = destination.value;
    return !name.empty() && name.front() == '/' ? name : folderOf(link) + name;
}

// Whether the user may write the regular file `file` described by `info`. The kernel answers
// for everyone but root, whom it lets write anything; a file that has no write permission at
// all is taken as one its owner meant to protect, from root too.
void checkWritable(const std::string& path, const std::string& file, const struct stat& info,
                   SystemCalls& calls) {
    if (int error = calls.access(file.c_str(), W_OK))
        failCreate(path, std::strerror(error));
    if (calls.effectiveUser() == 0 && (info.st_mode & 0222) == 0)
        failCreate(path, std::strerror(EACCES));
}

}  // namespace

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

SaveTarget resolveSaveTarget(const std::string& path, SystemCalls& calls) {
    SaveTarget target{path, std::nullopt};
    struct stat info {};
    for (int links = 0;; ++links) {
        if (int error = calls.lstat(target.file.c_str(), info)) {
            // A name that cannot be looked at may still hold the user's file: refused, as
            // replacing it would lose its permissions.
            if (error != ENOENT)
                failCreate(path, std::strerror(error));
            // Nothing there: a new file, made where the name says (creating it will report a
            // missing folder); a link that leads nowhere is replaced by the file.
            target.file = path;
            return target;
        }
        if (!S_ISLNK(info.st_mode))
            break;
        if (links == kMostLinks)
            failCreate(path, std::strerror(ELOOP));
        checkLinkMayBeFollowed(path, target.file, info, calls);
        target.file = linkDestination(path, target.file, calls);
    }
    if (S_ISDIR(info.st_mode))
        failCreate(path, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        failCreate(path, "It is not a regular file");
    checkWritable(path, target.file, info, calls);
    target.existing = info;
    return target;
}

}  // namespace table
