/*
 * Forwards file operations unchanged to the C library, leaving failures as -1 with the reason in
 * errno.
 */
#include "file/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace table {

SystemCalls& SystemCalls::system() {
    // Built on the first call, once even if threads race.
    static SystemCalls calls;
    return calls;
}

int SystemCalls::open(const char* path, int flags, mode_t mode) {
    // Without the leading :: the member would call itself.
    return ::open(path, flags, mode);
}

ssize_t SystemCalls::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int SystemCalls::fsync(int fd) {
    return ::fsync(fd);
}

int SystemCalls::close(int fd) {
    return ::close(fd);
}

int SystemCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

}  // namespace table
