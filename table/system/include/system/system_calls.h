#pragma once
// SystemCalls is the system as the engine sees it: every call that reads a table file, saves
// one or cleans up after a save goes through it, and so does every question about the machine
// (its memory, the process's limits, its user, the cores it may run on) and every mapping of
// memory; nothing bypasses it. Reads and saves take one, the system's own unless told
// otherwise, so that a test can hand them calls that fail at any chosen step, or a machine of
// any size, without changing anything the rest of the program uses.
//
// Errors are values: a call without a result returns 0 or the system's error number (an
// errno value), one with a result returns a SystemResult. Nothing is left in errno, so a
// failure is still known after the calls that clean up behind it have run.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace table {

// What a call gave: its value when it succeeded, else the system's error number.
template <class T>
struct SystemResult {
    T value{};
    int error = 0;  // 0 when the call succeeded

    explicit operator bool() const { return error == 0; }
};

class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    // The system's own calls, shared by every read and save.
    static SystemCalls& system();

    // Names. Each behaves as the POSIX call of its name; access() asks with the effective
    // user's rights, as the kernel checks a write; longestName() is pathconf's _PC_NAME_MAX.
    virtual SystemResult<int> open(const char* path, int flags, mode_t mode);
    virtual int stat(const char* path, struct stat& info);
    virtual int lstat(const char* path, struct stat& info);
    virtual SystemResult<std::string> readlink(const char* path);
    virtual int access(const char* path, int mode);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual SystemResult<long> longestName(const char* folder);
    // The process's current folder, which relative names start from.
    virtual SystemResult<std::string> currentFolder();

    // Open files. read() and write() may move fewer bytes than asked; a result of 0 from
    // read() is the end of the file.
    virtual int fstat(int fd, struct stat& info);
    virtual SystemResult<std::size_t> read(int fd, void* data, std::size_t size);
    virtual SystemResult<std::size_t> write(int fd, const void* data, std::size_t size);
    virtual int fsync(int fd);
    // Starts writing `length` bytes of the file from `offset` to the disk and returns without
    // waiting for them (sync_file_range with SYNC_FILE_RANGE_WRITE): a hint that leaves less
    // for a later fsync to wait for, and no promise of anything.
    virtual int startWriteBack(int fd, off_t offset, off_t length);
    virtual int ftruncate(int fd, off_t length);
    // Reserves the disk space for bytes `offset` to `offset + length` of the file, as
    // fallocate(2) does with FALLOC_FL_KEEP_SIZE: its size and content stay as they are.
    virtual int reserveSpace(int fd, off_t offset, off_t length);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    // Takes an exclusive flock without waiting: EWOULDBLOCK when another holds it.
    virtual int lockExclusive(int fd);
    // A second descriptor of the same open file, closed on exec.
    virtual SystemResult<int> duplicate(int fd);
    virtual int close(int fd);

    // Mapped files. mapForReading() maps `length` bytes of the open file `fd` from its start,
    // read-only and private, as mmap does; releasePages() lets the kernel take back the pages
    // of `length` bytes from `address` (madvise with MADV_DONTNEED), which read the file's
    // content again when next touched. unmapMemory() (below) gives back such a mapping.
    virtual SystemResult<void*> mapForReading(int fd, std::size_t length);
    virtual int releasePages(void* address, std::size_t length);

    // Open folders. entries() lists the names in the folder `folder` (without "." and "..");
    // the others behave as openat, fstatat without following a link, and unlinkat.
    virtual SystemResult<std::vector<std::string>> entries(int folder);
    virtual SystemResult<int> openAt(int folder, const char* name, int flags);
    virtual int lstatAt(int folder, const char* name, struct stat& info);
    virtual int unlinkAt(int folder, const char* name);

    // The machine and the process. physicalMemory() is the machine's memory in bytes
    // (sysconf's _SC_PHYS_PAGES pages of _SC_PAGESIZE); resourceLimit() is getrlimit's soft
    // limit of `resource` (RLIMIT_AS, ...), kNoLimit when there is none. The user and group
    // are the effective ones, which the kernel checks rights against. usableCores() counts
    // the cores the process may run on (sched_getaffinity), fewer than the machine's when it
    // is bound to some.
    static constexpr std::uint64_t kNoLimit = UINT64_MAX;
    virtual SystemResult<std::uint64_t> physicalMemory();
    virtual SystemResult<std::uint64_t> resourceLimit(int resource);
    virtual uid_t effectiveUser();
    virtual gid_t effectiveGroup();
    virtual SystemResult<std::size_t> usableCores();

    // Memory. mapMemory() maps `bytes` of zeroed, private memory for reading and writing
    // (mmap of anonymous pages); unmapMemory() gives back a mapping of either kind with its
    // `bytes`.
    virtual SystemResult<void*> mapMemory(std::size_t bytes);
    virtual int unmapMemory(void* memory, std::size_t bytes);
};

}  // namespace table
