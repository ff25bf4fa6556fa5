/*
 * Each override hands its kind of call and a lambda that runs the real call to fails(). That asks
 * errorNow(), which counts the call and looks for a matching fault, then returns the fault's error
 * or runs the lambda. Two overrides do more: write() shortens what it passes on, and close() runs
 * the real call before asking. The counts belong to the object, so code under test must make its
 * calls through one instance for the numbering to hold.
 */
#pragma once
// FaultyCalls: the system's own calls, but for chosen ones that fail. A read or a save handed
// them meets each failure at the very step a real disk, folder or kernel could give it.

#include <cerrno>
#include <map>
#include <vector>

#include "system/system_calls.h"

namespace file_testing {

// Every kind has its own count: an OpenAt does not advance Open, nor an Fstat Stat.
enum class Call {
    Open,
    Stat,
    Lstat,
    Readlink,
    Access,
    Rename,
    Unlink,
    LongestName,
    CurrentFolder,
    Fstat,
    Read,
    Write,
    Fsync,
    Ftruncate,
    ReserveSpace,
    Fchmod,
    Fchown,
    LockExclusive,
    Duplicate,
    Close,
    Entries,
    OpenAt,
    LstatAt,
    UnlinkAt,
    MapForReading,
};

// The `nth` call (from 1) of its kind fails with `error`.
struct Fault {
    Call call;
    // Counts calls across all paths and descriptors; 0 matches no call.
    int nth;
    // An errno value; 0 means success here, so such a fault lets the call run.
    int error;
};

// Writes before a failing one write half of what they are given, so that a save takes
// several. A failing close() still closes the descriptor, as the kernel's does.
class FaultyCalls : public table::SystemCalls {
public:
    // Faults may cover several kinds, or several calls of one kind. With an empty list nothing is
    // made to fail, but writes are still halved.
    explicit FaultyCalls(std::vector<Fault> faults) : faults_(std::move(faults)) {}
    explicit FaultyCalls(Fault fault) : faults_{fault} {}

    // The explicit <int> picks the overload returning a SystemResult; without it the plain int one
    // would be chosen.
    table::SystemResult<int> open(const char* path, int flags, mode_t mode) override {
        return fails<int>(Call::Open, [&] { return SystemCalls::open(path, flags, mode); });
    }
    // A planned failure skips the real call, so `info` keeps whatever the caller had in it.
    int stat(const char* path, struct stat& info) override {
        return fails(Call::Stat, [&] { return SystemCalls::stat(path, info); });
    }
    int lstat(const char* path, struct stat& info) override {
        return fails(Call::Lstat, [&] { return SystemCalls::lstat(path, info); });
    }
    table::SystemResult<std::string> readlink(const char* path) override {
        return fails<std::string>(Call::Readlink, [&] { return SystemCalls::readlink(path); });
    }
    int access(const char* path, int mode) override {
        return fails(Call::Access, [&] { return SystemCalls::access(path, mode); });
    }
    int rename(const char* from, const char* to) override {
        return fails(Call::Rename, [&] { return SystemCalls::rename(from, to); });
    }
    int unlink(const char* path) override {
        return fails(Call::Unlink, [&] { return SystemCalls::unlink(path); });
    }
    table::SystemResult<long> longestName(const char* folder) override {
        return fails<long>(Call::LongestName, [&] { return SystemCalls::longestName(folder); });
    }
    table::SystemResult<std::string> currentFolder() override {
        return fails<std::string>(Call::CurrentFolder,
                                  [&] { return SystemCalls::currentFolder(); });
    }
    int fstat(int fd, struct stat& info) override {
        return fails(Call::Fstat, [&] { return SystemCalls::fstat(fd, info); });
    }
    table::SystemResult<std::size_t> read(int fd, void* data, std::size_t size) override {
        return fails<std::size_t>(Call::Read, [&] { return SystemCalls::read(fd, data, size); });
    }
    // Halving applies to every write that runs, even when no Write fault is given. A caller with
    // 10 bytes that continues after each short write passes on 5, 2, 1, 1 and 1. A size of 1 goes
    // through whole, as half of it would be 0 and the caller would make no progress.
    table::SystemResult<std::size_t> write(int fd, const void* data, std::size_t size) override {
        return fails<std::size_t>(
            Call::Write, [&] { return SystemCalls::write(fd, data, size > 1 ? size / 2 : size); });
    }
    int fsync(int fd) override {
        return fails(Call::Fsync, [&] { return SystemCalls::fsync(fd); });
    }
    int ftruncate(int fd, off_t length) override {
        return fails(Call::Ftruncate, [&] { return SystemCalls::ftruncate(fd, length); });
    }
    int reserveSpace(int fd, off_t offset, off_t length) override {
        return fails(Call::ReserveSpace,
                     [&] { return SystemCalls::reserveSpace(fd, offset, length); });
    }
    int fchmod(int fd, mode_t mode) override {
        return fails(Call::Fchmod, [&] { return SystemCalls::fchmod(fd, mode); });
    }
    int fchown(int fd, uid_t owner, gid_t group) override {
        return fails(Call::Fchown, [&] { return SystemCalls::fchown(fd, owner, group); });
    }
    int lockExclusive(int fd) override {
        return fails(Call::LockExclusive, [&] { return SystemCalls::lockExclusive(fd); });
    }
    table::SystemResult<int> duplicate(int fd) override {
        return fails<int>(Call::Duplicate, [&] { return SystemCalls::duplicate(fd); });
    }
    int close(int fd) override {
        // Runs outside the lambda, since fails() skips the lambda on a planned error and the
        // descriptor would then leak. The planned error replaces the real result.
        const int closed = SystemCalls::close(fd);
        return fails(Call::Close, [&] { return closed; });
    }
    // One listing counts as one call, however many names it returns.
    table::SystemResult<std::vector<std::string>> entries(int folder) override {
        return fails<std::vector<std::string>>(Call::Entries,
                                               [&] { return SystemCalls::entries(folder); });
    }
    table::SystemResult<int> openAt(int folder, const char* name, int flags) override {
        return fails<int>(Call::OpenAt, [&] { return SystemCalls::openAt(folder, name, flags); });
    }
    int lstatAt(int folder, const char* name, struct stat& info) override {
        return fails(Call::LstatAt, [&] { return SystemCalls::lstatAt(folder, name, info); });
    }
    int unlinkAt(int folder, const char* name) override {
        return fails(Call::UnlinkAt, [&] { return SystemCalls::unlinkAt(folder, name); });
    }
    table::SystemResult<void*> mapForReading(int fd, std::size_t length) override {
        return fails<void*>(Call::MapForReading,
                            [&] { return SystemCalls::mapForReading(fd, length); });
    }

private:
    // The error this call of `call`'s kind fails with, 0 when it is to run.
    int errorNow(Call call) {
        // operator[] starts a new kind at 0, so its first call counts as 1. Calls that fail for
        // real are counted too.
        const int count = ++counts_[call];
        for (const Fault& fault : faults_) {
            // Equality makes a fault strike once: with {Write, 2, ENOSPC} the first write runs,
            // the second fails and a third runs again. If two faults name the same call, the
            // earlier in the list wins.
            if (fault.call == call && fault.nth == count)
                return fault.error;
        }
        return 0;
    }
    template <class Run>
    int fails(Call call, Run run) {
        // errorNow() advances the count, so it is asked exactly once per call.
        const int error = errorNow(call);
        return error != 0 ? error : run();
    }
    // T appears only in the return type and can't be deduced, so callers must name it. On failure
    // the value is T{}, which for open() is 0, itself a valid descriptor number: only the error
    // tells failure from success.
    template <class T, class Run>
    table::SystemResult<T> fails(Call call, Run run) {
        const int error = errorNow(call);
        if (error != 0)
            return {T{}, error};
        return run();
    }

    std::vector<Fault> faults_;
    // Never reset, so a second save through the same object continues the numbering of the first.
    std::map<Call, int> counts_;
};

}  // namespace file_testing
