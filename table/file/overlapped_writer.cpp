#include "overlapped_writer.h"

#include <fcntl.h>

#include <cerrno>

namespace table {

bool writeAll(int fd, std::string_view bytes, SystemCalls& calls) {
    while (!bytes.empty()) {
        // Linux writes at most about 2 GB in one call.
        std::size_t piece = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
        ssize_t written = calls.write(fd, bytes.data(), piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void startWriteback(int fd, std::size_t offset, std::size_t size) {
    sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(size),
                    SYNC_FILE_RANGE_WRITE);
}

OverlappedWriter::OverlappedWriter(int fd, SystemCalls& calls, std::size_t offset)
    : fd_(fd), calls_(calls), offset_(offset), thread_([this] { run(); }) {}

OverlappedWriter::~OverlappedWriter() {
    {
        std::unique_lock lock(mutex_);
        waitUntilIdle(lock);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void OverlappedWriter::waitUntilIdle(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return !pending_; });
}

bool OverlappedWriter::write(std::string& piece) {
    {
        std::unique_lock lock(mutex_);
        waitUntilIdle(lock);
        if (error_ != 0) {
            errno = error_;
            return false;
        }
        piece_.swap(piece);
        pending_ = true;
    }
    changed_.notify_all();
    return true;
}

bool OverlappedWriter::finish() {
    std::unique_lock lock(mutex_);
    waitUntilIdle(lock);
    if (error_ == 0)
        return true;
    errno = error_;
    return false;
}

void OverlappedWriter::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return pending_ || stopping_; });
        if (!pending_)
            return;
        // Written outside the lock, so that the next piece can be made meanwhile; piece_ is
        // not touched by anyone else until pending_ is cleared.
        lock.unlock();
        bool written = error_ == 0 && writeAll(fd_, piece_, calls_);
        int error = errno;
        if (written)
            startWriteback(fd_, offset_, piece_.size());
        offset_ += piece_.size();
        lock.lock();
        if (!written && error_ == 0)
            error_ = error;
        pending_ = false;
        changed_.notify_all();
    }
}

}  // namespace table
