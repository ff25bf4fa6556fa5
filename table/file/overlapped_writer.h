#pragma once
// OverlappedWriter writes pieces of a file on a thread of its own, so that making the next
// piece and copying the last one to the system happen at the same time. It holds one piece
// at a time: write() waits until the piece before has been written. The first failure is
// kept; from then on nothing more is written and every call reports it.

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "file/system_calls.h"

namespace table {

class OverlappedWriter {
public:
    // Writes to `fd` with `calls`, the first piece at `offset`.
    OverlappedWriter(int fd, SystemCalls& calls, std::size_t offset = 0);
    OverlappedWriter(const OverlappedWriter&) = delete;
    OverlappedWriter& operator=(const OverlappedWriter&) = delete;
    // Waits for the piece in hand, then ends the thread.
    ~OverlappedWriter();

    // Takes `piece` to write, giving back in its place a string of the same capacity. Returns
    // 0, or the error number of an earlier piece that failed.
    int write(std::string& piece);
    // Waits until every piece has been written. Returns 0, or the error number of the failure.
    int finish();

private:
    void run();
    void waitUntilIdle(std::unique_lock<std::mutex>& lock);

    int fd_;
    SystemCalls& calls_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string piece_;
    bool pending_ = false;  // piece_ waits to be written
    bool stopping_ = false;
    int error_ = 0;           // error number of the first failure
    std::size_t offset_ = 0;  // where the next piece goes in the file; the thread's own
    std::thread thread_;
};

// Writes all of `bytes` to `fd` with `calls`, resuming after partial writes. Returns 0, or the
// error number of the failure.
int writeAll(int fd, std::string_view bytes, SystemCalls& calls);

}  // namespace table
