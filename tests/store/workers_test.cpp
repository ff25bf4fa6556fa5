#include "store/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "expect_throw.h"

namespace table {
namespace {

using testing_support::expectThrowWithMessage;

// Tasks that throw, on a worker or on the calling thread, while the others are still at
// work: every task that does not throw runs to its end before the error comes back, and the
// error is that of the lowest-numbered task that threw. Without the guard a worker's error
// called std::terminate, and one on the calling thread left threads unjoined, which does too.
TEST(RunOnWorkers, HandsBackTheFirstErrorOnceEveryTaskHasEnded) {
    constexpr std::size_t kWorkers = 6;
    const struct {
        std::set<std::size_t> throwing;
        const char* rethrown;
    } cases[] = {
        {{3}, "task 3"},
        {{0}, "task 0"},  // the calling thread's own
        {{5, 2}, "task 2"},
        {{0, 1, 2, 3, 4, 5}, "task 0"},
    };
    for (const auto& c : cases) {
        std::atomic<std::size_t> ended{0};
        std::atomic<bool> thrown{false};
        auto task = [&](std::size_t worker) {
            if (c.throwing.contains(worker)) {
                thrown = true;
                throw std::runtime_error("task " + std::to_string(worker));
            }
            // Still at work when a task throws.
            while (!thrown)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++ended;
        };
        const std::string context = c.rethrown;
        expectThrowWithMessage<std::runtime_error>([&] { runOnWorkers(kWorkers, task); },
                                                   c.rethrown, context);
        EXPECT_EQ(ended, kWorkers - c.throwing.size()) << context;
    }
}

TEST(RunOnWorkers, AnAllocationFailureOnAWorkerReachesTheCaller) {
    std::vector<int> done(4, 0);
    EXPECT_THROW(runOnWorkers(done.size(),
                              [&](std::size_t worker) {
                                  if (worker == 2)
                                      throw std::bad_alloc();
                                  done[worker] = 1;
                              }),
                 std::bad_alloc);
    EXPECT_EQ(done, (std::vector<int>{1, 1, 0, 1}));
}

}  // namespace
}  // namespace table
