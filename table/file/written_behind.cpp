#include "written_behind.h"

#include <cerrno>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

namespace table {

WrittenBehind::~WrittenBehind() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

int WrittenBehind::write(const std::string& piece) {
    std::string_view bytes = piece;
    const std::size_t start = written_;
    while (!bytes.empty()) {
        // Linux writes at most about 2 GB in one call.
        std::size_t size = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
        SystemResult<std::size_t> moved = calls_.write(fd_, bytes.data(), size);
        if (moved.error == EINTR)
            continue;
        if (!moved)
            return moved.error;
        if (moved.value == 0)
            return EIO;  // a write that moves nothing would never end
        bytes.remove_prefix(moved.value);
        written_ += moved.value;
    }
#ifndef CONTACTS_WITHOUT_SAVE_WRITE_BACK
    // The disk writes this piece while the next are made, and the flush that ends the save
    // waits for the last ones alone. Only a hint: that flush reports what the disk did.
    calls_.startWriteBack(fd_, static_cast<off_t>(start), static_cast<off_t>(piece.size()));
#endif
    return 0;
}

int WrittenBehind::take(std::string& piece) {
#ifdef CONTACTS_WITHOUT_SAVE_THREAD
    return write(piece);
#endif
    if (writesHere_)
        return write(piece);
    if (!thread_.joinable()) {
        if (!held_) {
            held_.emplace();
            std::swap(*held_, piece);
            return 0;
        }
        queued_.push_back(std::move(*held_));
        held_.reset();
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the pieces are written here, one after the other.
            writesHere_ = true;
            const int error = write(queued_.front());
            queued_.clear();
            return error != 0 ? error : write(piece);
        }
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return error_ != 0 || queued_.size() < kQueuedPieces; });
    if (error_ != 0)
        return error_;
    queued_.push_back(std::move(piece));
    if (spare_.empty()) {
        piece = std::string();
    } else {
        piece = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    return 0;
}

int WrittenBehind::finish() {
    if (!thread_.joinable())
        return held_ ? write(*held_) : 0;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return error_ != 0 || (queued_.empty() && !writing_); });
    return error_;
}

void WrittenBehind::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
        if (stopping_ || error_ != 0)
            return;
        std::string piece = std::move(queued_.front());
        queued_.pop_front();
        writing_ = true;
        lock.unlock();
        const int error = write(piece);
        lock.lock();
        writing_ = false;
        error_ = error;
        try {
            spare_.push_back(std::move(piece));
        } catch (const std::bad_alloc&) {
            // A spare only spares the caller an allocation: this thread must not throw.
        }
        changed_.notify_all();
    }
}

}  // namespace table
