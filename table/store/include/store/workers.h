#pragma once
// Work spread over threads: a large table's keys are sorted or checked, and its order built,
// on several.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "system/system_calls.h"

namespace table {

// From this many items on, the work is spread over up to kMostWorkers threads. Below it,
// starting the threads and bringing back what they wrote from their caches, before this
// thread can use that memory again, cost more than they save. Eight rather than four made
// the open of a million rows about a tenth faster, in or out of order; each worker's sort
// buffers hold only the largest part of the keys, so eight add little to an open's peak.
constexpr std::size_t kParallelFrom = std::size_t{1} << 16;
#if defined(CONTACTS_WITHOUT_WORKERS)
constexpr std::size_t kMostWorkers = 1;  // for the A/B figure in bench/README.md alone
#else
constexpr std::size_t kMostWorkers = 8;
#endif

// The cores this process may run on: fewer than the machine has when it is bound to some
// (taskset, a container's CPU set). More threads than these only take turns on them, each
// evicting the others' data from the caches.
inline std::size_t usableCores() {
    if (const SystemResult<std::size_t> cores = SystemCalls::system().usableCores())
        return cores.value;
    return std::thread::hardware_concurrency();
}

// How many threads work on `items` items.
inline std::size_t workersFor(std::size_t items) {
    return items < kParallelFrom ? 1 : std::clamp<std::size_t>(usableCores(), 1, kMostWorkers);
}

// Where the share of `worker` starts when `items` items are split evenly among `workers`;
// its share ends where the next one's starts, the last one's at `items`.
inline std::size_t shareStart(std::size_t items, std::size_t worker, std::size_t workers) {
    return items * worker / workers;
}

// Runs task(0) to task(workers - 1), on threads of their own but the first; a task whose
// thread cannot start runs on this one. Returns when all have ended. A task that throws ends
// only itself: the others run on, and once every thread is joined, the error of the
// lowest-numbered task that threw is rethrown here, so that an allocation failure on a worker
// fails the caller's work as it would on this thread, instead of ending the program.
template <class Task>
void runOnWorkers(std::size_t workers, const Task& task) {
    std::vector<std::exception_ptr> errors(workers);
    auto guarded = [&](std::size_t worker) noexcept {
        try {
            task(worker);
        } catch (...) {
            errors[worker] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    try {
        threads.reserve(workers - 1);
        for (; started < workers; ++started)
            threads.emplace_back(guarded, started);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t worker = started; worker < workers; ++worker)
        guarded(worker);
    guarded(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

}  // namespace table
