#pragma once
// SystemCalls is the file system as a save sees it: the calls whose failures a save must
// survive. A save takes one, the system's own unless told otherwise, so that a test can hand
// it calls that fail at any chosen step without changing anything the rest of the program
// uses. Each call behaves as the POSIX call of its name: it returns what that call returns
// and sets errno.

#include <sys/types.h>

#include <cstddef>

namespace table {

class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    // The system's own calls, shared by every save.
    static SystemCalls& system();

    // Creates the temporary file, opens a file to write it in place, and opens the folder to
    // flush it.
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    // Flushes the file written, and then the folder.
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
};

}  // namespace table
