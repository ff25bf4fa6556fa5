#include "overlapped_writer.h"

#include <cerrno>

namespace table {

int writeAll(int fd, std::string_view bytes, SystemCalls& calls) {
    while (!bytes.empty()) {
        // Linux writes at most about 2 GB in one call.
        std::size_t piece = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
        SystemResult<std::size_t> written = calls.write(fd, bytes.data(), piece);
        if (written.error == EINTR)
            continue;
        if (!written)
            return written.error;
        if (written.value == 0)
            return EIO;  // a write that moves nothing would never end
        bytes.remove_prefix(written.value);
    }
    return 0;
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

int OverlappedWriter::write(std::string& piece) {
    {
        std::unique_lock lock(mutex_);
        waitUntilIdle(lock);
        if (error_ != 0)
            return error_;
        piece_.swap(piece);
        pending_ = true;
    }
    changed_.notify_all();
    return 0;
}

int OverlappedWriter::finish() {
    std::unique_lock lock(mutex_);
    waitUntilIdle(lock);
    return error_;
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
        const int error = error_ == 0 ? writeAll(fd_, piece_, calls_) : error_;
        if (error == 0) {
            calls_.startWriteback(fd_, static_cast<off_t>(offset_),
                                  static_cast<off_t>(piece_.size()));
        }
        offset_ += piece_.size();
        lock.lock();
        if (error_ == 0)
            error_ = error;
        pending_ = false;
        changed_.notify_all();
    }
}

}  // namespace table
