/*
 * Forwards each method to a Linux or POSIX call and turns its outcome into a value at once, before
 * another call can overwrite errno. Most methods pass their result through one of three small
 * helpers, for plain statuses, descriptors and byte counts. The rest build their result by hand,
 * because their call marks failure differently or needs errno cleared first. The class keeps no
 * data of its own, so the shared instance carries nothing from one call to the next.
 */
#include "system/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace table {
namespace {

// 0, or the error the call just left in errno.
int status(int returned) {
    // errno is read only on failure, for a call that succeeds need not reset it.
    return returned == 0 ? 0 : errno;
}

SystemResult<int> descriptor(int fd) {
    return fd >= 0 ? SystemResult<int>{fd, 0} : SystemResult<int>{-1, errno};
}

SystemResult<std::size_t> bytes(ssize_t count) {
    return count >= 0 ? SystemResult<std::size_t>{static_cast<std::size_t>(count), 0}
                      : SystemResult<std::size_t>{0, errno};
}

}  // namespace

SystemCalls& SystemCalls::system() {
    // Built on first use, and by one thread only even when several arrive together.
    static SystemCalls calls;
    return calls;
}

SystemResult<int> SystemCalls::open(const char* path, int flags, mode_t mode) {
    return descriptor(::open(path, flags, mode));
}

int SystemCalls::stat(const char* path, struct stat& info) {
    return status(::stat(path, &info));
}

int SystemCalls::lstat(const char* path, struct stat& info) {
    return status(::lstat(path, &info));
}

SystemResult<std::string> SystemCalls::readlink(const char* path) {
    std::string destination(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path, destination.data(), destination.size());
    if (length < 0)
        return {{}, errno};
    // readlink() writes no terminating zero, so the returned length is the only mark of where the
    // name ends.
    destination.resize(static_cast<std::size_t>(length));
    return {std::move(destination), 0};
}

int SystemCalls::access(const char* path, int mode) {
    // Plain access() would ask with the real user's rights, which differ from the effective ones
    // in a set-user-ID program.
    return status(::faccessat(AT_FDCWD, path, mode, AT_EACCESS));
}

int SystemCalls::rename(const char* from, const char* to) {
    return status(::rename(from, to));
}

int SystemCalls::unlink(const char* path) {
    return status(::unlink(path));
}

SystemResult<long> SystemCalls::longestName(const char* folder) {
    // pathconf() returns -1 both for an error and for no limit, and leaves errno alone in the
    // second case. Without this reset, an older error would be reported as the reason.
    errno = 0;
    const long limit = ::pathconf(folder, _PC_NAME_MAX);
    if (limit < 0)
        return {-1, errno != 0 ? errno : EINVAL};  // no limit is told apart by no error
    return {limit, 0};
}

SystemResult<std::string> SystemCalls::currentFolder() {
    // Passing an error code makes current_path() report failure through it instead of throwing.
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    if (error)
        return {{}, error.value()};
    return {here.string(), 0};
}

int SystemCalls::fstat(int fd, struct stat& info) {
    return status(::fstat(fd, &info));
}

SystemResult<std::size_t> SystemCalls::read(int fd, void* data, std::size_t size) {
    return bytes(::read(fd, data, size));
}

SystemResult<std::size_t> SystemCalls::write(int fd, const void* data, std::size_t size) {
    return bytes(::write(fd, data, size));
}

int SystemCalls::fsync(int fd) {
    return status(::fsync(fd));
}

int SystemCalls::startWriteBack(int fd, off_t offset, off_t length) {
    return status(::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE));
}

SystemResult<void*> SystemCalls::mapForReading(int fd, std::size_t length) {
    // The mapping stays valid after `fd` is closed. A `length` of 0 fails with EINVAL, so an empty
    // file cannot be mapped.
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    // mmap() signals failure with MAP_FAILED, which is not null; callers get a null pointer and
    // the error instead.
    return address == MAP_FAILED ? SystemResult<void*>{nullptr, errno}
                                 : SystemResult<void*>{address, 0};
}

int SystemCalls::releasePages(void* address, std::size_t length) {
    return status(::madvise(address, length, MADV_DONTNEED));
}

int SystemCalls::ftruncate(int fd, off_t length) {
    return status(::ftruncate(fd, length));
}

int SystemCalls::reserveSpace(int fd, off_t offset, off_t length) {
    return status(::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length));
}

int SystemCalls::fchmod(int fd, mode_t mode) {
    return status(::fchmod(fd, mode));
}

int SystemCalls::fchown(int fd, uid_t owner, gid_t group) {
    return status(::fchown(fd, owner, group));
}

int SystemCalls::lockExclusive(int fd) {
    return status(::flock(fd, LOCK_EX | LOCK_NB));
}

SystemResult<int> SystemCalls::duplicate(int fd) {
    // The copy shares the file position and any flock with `fd`: moving one moves the other, and
    // the lock lasts until both are closed, unless it is released explicitly.
    return descriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

int SystemCalls::close(int fd) {
    return status(::close(fd));
}

// The duplicate shares its position with `folder`, so the listing is rewound before reading;
// otherwise a second call on the same folder would start where the first one ended and find
// nothing.
SystemResult<std::vector<std::string>> SystemCalls::entries(int folder) {
    // The listing reads through a descriptor of its own, which closedir() closes.
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return {{}, errno};
    // From here on `dir` owns the descriptor if fdopendir() succeeded. If it failed, the
    // descriptor is still ours to close.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(own), ::closedir);
    if (!dir) {
        // Kept aside because close() may change errno.
        const int error = errno;
        ::close(own);
        return {{}, error};
    }
    ::rewinddir(dir.get());
    std::vector<std::string> names;
    // readdir() returns null both at the end and on an error, and only a changed errno tells them
    // apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // On an error the names gathered so far are dropped, so a caller never takes a partial listing
    // for a whole one. The error is copied into the result before `dir` closes the folder.
    if (errno != 0)
        return {{}, errno};
    return {std::move(names), 0};
}

SystemResult<int> SystemCalls::openAt(int folder, const char* name, int flags) {
    return descriptor(::openat(folder, name, flags));
}

int SystemCalls::lstatAt(int folder, const char* name, struct stat& info) {
    return status(::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW));
}

int SystemCalls::unlinkAt(int folder, const char* name) {
    // Without AT_REMOVEDIR the call removes files and links but refuses folders.
    return status(::unlinkat(folder, name, 0));
}

SystemResult<std::uint64_t> SystemCalls::physicalMemory() {
    errno = 0;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return {0, errno != 0 ? errno : EINVAL};  // a system that cannot tell sets no error
    // Both factors are widened before multiplying, so a 32-bit long cannot overflow: 2097152 pages
    // of 4096 bytes give 8589934592.
    return {static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize), 0};
}

SystemResult<std::uint64_t> SystemCalls::resourceLimit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return {0, errno};
    // RLIM_INFINITY becomes kNoLimit, the largest value, so taking a minimum with it changes
    // nothing.
    return {limit.rlim_cur == RLIM_INFINITY ? kNoLimit : limit.rlim_cur, 0};
}

uid_t SystemCalls::effectiveUser() {
    return ::geteuid();
}

gid_t SystemCalls::effectiveGroup() {
    return ::getegid();
}

SystemResult<std::size_t> SystemCalls::usableCores() {
    cpu_set_t cores;
    // A pid of 0 means the calling thread, so a thread bound on its own gets its own count.
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0)
        return {0, errno};
    return {static_cast<std::size_t>(CPU_COUNT(&cores)), 0};
}

SystemResult<void*> SystemCalls::mapMemory(std::size_t bytes) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return {nullptr, errno};
    return {memory, 0};
}

int SystemCalls::unmapMemory(void* memory, std::size_t bytes) {
    return status(::munmap(memory, bytes));
}

}  // namespace table
