#pragma once
// A file's pieces written on a thread of their own, in order, while the caller makes the
// next ones, each piece's write to the disk started once it is written: so that a save costs
// about the longer of making its bytes and writing them, not their sum, and its flush waits
// for little more than the last pieces. The first piece is held until a second comes, so that
// a file of one piece is written on the caller's thread, without starting one. At most
// kQueuedPieces pieces wait at once: the memory held is a few pieces, whatever the file's size.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "system/system_calls.h"

namespace table {

class WrittenBehind {
public:
    WrittenBehind(int fd, SystemCalls& calls) : fd_(fd), calls_(calls) {}
    // Stops the thread, dropping what is not yet written.
    ~WrittenBehind();
    WrittenBehind(const WrittenBehind&) = delete;
    WrittenBehind& operator=(const WrittenBehind&) = delete;

    // Takes `piece` to be written after those before it, and leaves in its place a buffer
    // for the next, of unspecified content. Returns 0, or the error number of a write that
    // failed (the first), after which nothing more is written.
    int take(std::string& piece);
    // Writes what is left and waits for it. Returns 0, or the error number of the first
    // write that failed.
    int finish();
    // Bytes written so far.
    std::size_t written() const { return written_; }

private:
    // Enough that a slow write now and then does not hold up the making.
    static constexpr std::size_t kQueuedPieces = 4;

    // Writes `piece` whole and starts its write to the disk; returns 0 or the error number.
    int write(const std::string& piece);
    void run();

    int fd_;
    SystemCalls& calls_;
    std::optional<std::string> held_;  // the first piece, until a second comes
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queued_;  // to be written, in order
    std::vector<std::string> spare_;  // written, for the caller to fill again
    bool writing_ = false;            // the thread is writing a piece it took off queued_
    bool stopping_ = false;
    bool writesHere_ = false;  // no thread could be started
    int error_ = 0;
    std::size_t written_ = 0;
    std::thread thread_;
};

}  // namespace table
