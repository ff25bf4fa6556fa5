#pragma once
// FileDescriptor owns one open file descriptor and closes it, with the calls that opened it,
// when it goes, so that no path out of a function, an exception included, leaves a descriptor
// open. Where the result of closing matters (a written file), take the descriptor back with
// release() and close it with the call whose result is checked.

#include <utility>

#include "system/system_calls.h"

namespace table {

class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    // Owns the descriptor `opened` gave, if the call succeeded.
    FileDescriptor(SystemResult<int> opened, SystemCalls& calls) noexcept
        : fd_(opened ? opened.value : -1), calls_(&calls) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()), calls_(other.calls_) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            calls_ = other.calls_;
            fd_ = other.release();
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Gives up the descriptor without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held, if any.
    void reset() {
        if (fd_ >= 0)
            calls_->close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    SystemCalls* calls_ = nullptr;
};

}  // namespace table
