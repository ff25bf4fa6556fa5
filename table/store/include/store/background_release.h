#pragma once
// Frees what its owner no longer needs on a thread of its own, so that the owner's thread
// does not wait for it: a table of ten million records takes some 90 ms to free.
//
// begin() starts the thread, after the one before has ended (and does nothing while a thread
// begun awaits its hand), and is the only step that can fail; hand() gives the thread what
// to free and allocates nothing, so that work which has succeeded can end by it without a
// step that fails. wait() returns once the thread has freed what it was handed and ended; a
// thread begun and handed nothing ends there too. The destructor waits, so nothing is freed
// after its owner is gone. One thread calls all of these.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace table {

template <class T>
class BackgroundRelease {
public:
    BackgroundRelease() = default;
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;
    ~BackgroundRelease() { wait(); }

    // Throws std::bad_alloc or std::system_error when no thread can start.
    void begin() {
        if (awaiting_)
            return;
        wait();
        ending_ = false;
        thread_ = std::thread([this] { run(); });
        awaiting_ = true;
    }
    // True from begin() to hand() or wait().
    bool awaiting() const { return awaiting_; }
    // REQUIRES: awaiting(). T's move allocates nothing.
    void hand(T&& garbage) noexcept {
        awaiting_ = false;
        {
            const std::lock_guard lock(mutex_);
            garbage_.emplace(std::move(garbage));
        }
        handed_.notify_one();
    }
    void wait() noexcept {
        awaiting_ = false;
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        handed_.notify_one();
        thread_.join();
    }

private:
    void run() {
        std::optional<T> taken;
        std::unique_lock lock(mutex_);
        handed_.wait(lock, [this] { return garbage_.has_value() || ending_; });
        if (garbage_)
            taken.emplace(std::move(*garbage_));
        garbage_.reset();
        lock.unlock();
    }

    std::mutex mutex_;
    std::condition_variable handed_;
    std::optional<T> garbage_;
    bool ending_ = false;
    bool awaiting_ = false;  // the owner's alone
    std::thread thread_;
};

}  // namespace table
