#pragma once
// Internal to table files; for fault-injection tests only. The system calls a save makes,
// gathered in one table that a test may change to make any step fail, and must restore.

#include <sys/types.h>

#include <cstddef>

namespace table::internal {

struct SaveSystemCalls {
    // Creates the temporary file, and opens the folder to flush it.
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    // Flushes the temporary file, and then the folder.
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

// The calls saves use; the system's own unless a test has replaced them.
SaveSystemCalls& saveSystemCalls();

}  // namespace table::internal
