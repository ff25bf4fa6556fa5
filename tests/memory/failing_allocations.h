#pragma once
// Allocation failures on demand, for the tests of this folder alone: their executable
// replaces the global operator new, which counts the allocations of every thread while
// counting is on and throws std::bad_alloc at the one chosen.

#include <cstddef>

namespace memory_testing {

// Which threads' allocations count.
enum class Threads {
    any,
    workers,  // all but the one that started counting
    caller,   // the one that started counting alone
};

// Counts the allocations from here on, failing none.
void startCounting(Threads threads = Threads::any);
// Counts the allocations from here on, and makes the n-th (1 is the next) throw.
void failAllocation(std::size_t n, Threads threads = Threads::any);
// Stops counting; returns how many allocations were counted, how many of all were made on
// the other threads, and whether one was failed.
struct Counted {
    std::size_t allocations;
    std::size_t onWorkers;
    bool failed;
};
Counted stopCounting();

// The allocations that `call` makes, counted as `threads` says.
template <class Call>
std::size_t allocationsOf(Call&& call, Threads threads = Threads::any) {
    startCounting(threads);
    call();
    return stopCounting().allocations;
}

}  // namespace memory_testing
