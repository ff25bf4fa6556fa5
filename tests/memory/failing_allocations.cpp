/*
 * Routes the throwing forms of operator new through one function that numbers each counted
 * allocation and throws at a chosen number. A test starts a run, makes its call and then stops the
 * run to read the totals. The counters are shared by all threads, so the order in which threads
 * allocate decides which of them meets the failure. Memory comes from the C allocator, which keeps
 * the replacement from calling itself.
 */
#include "failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace memory_testing {
namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> counted{0};
std::atomic<std::size_t> countedOnWorkers{0};
std::atomic<std::size_t> failing{0};  // the allocation that fails; 0 for none
std::atomic<bool> failed{false};
std::atomic<Threads> counts{Threads::any};
// Not atomic: start writes it while counting is off, before the store that turns counting on.
std::thread::id startedBy;

void countOne() {
    if (!counting.load())
        return;
    const bool onWorker = std::this_thread::get_id() != startedBy;
    // Tallied before the filter below, so the workers' total is complete even when only the
    // caller's allocations are numbered.
    if (onWorker)
        ++countedOnWorkers;
    if ((counts.load() == Threads::workers && !onWorker) ||
        (counts.load() == Threads::caller && onWorker))
        return;
    // fetch_add returns the old count, so numbers begin at 1 and no two threads share one. With
    // failing at 3, the allocation that finds 2 already counted throws; a failing of 0 is never
    // matched.
    const std::size_t n = counted.fetch_add(1) + 1;
    if (n == failing.load()) {
        failed = true;
        throw std::bad_alloc();
    }
}

void* allocate(std::size_t bytes, std::size_t alignment) {
    countOne();
    void* memory = nullptr;
    // Plain new passes an alignment of 0 and takes this branch. A request for zero bytes is
    // enlarged, because a null result is treated as failure below.
    if (alignment <= alignof(std::max_align_t)) {
        memory = std::malloc(bytes == 0 ? 1 : bytes);
    } else if (posix_memalign(&memory, alignment, bytes == 0 ? alignment : bytes) != 0) {
        memory = nullptr;
    }
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void start(std::size_t failAt, Threads threads) {
    // Counting goes off first and on last, so that the resets between are not made with counting
    // on.
    counting = false;
    startedBy = std::this_thread::get_id();
    counts = threads;
    counted = 0;
    countedOnWorkers = 0;
    failed = false;
    failing = failAt;
    counting = true;
}

}  // namespace

void startCounting(Threads threads) {
    start(0, threads);
}

void failAllocation(std::size_t n, Threads threads) {
    start(n, threads);
}

Counted stopCounting() {
    // Turned off before the totals are read, so that later allocations are not added.
    counting = false;
    failing = 0;
    return {counted.load(), countedOnWorkers.load(), failed.load()};
}

}  // namespace memory_testing

using memory_testing::allocate;

void* operator new(std::size_t bytes) {
    return allocate(bytes, 0);
}
void* operator new[](std::size_t bytes) {
    return allocate(bytes, 0);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
// Not counted: a caller that asks so copes with no memory itself (std::stable_sort sorts
// without its buffer), and a failure there would fail no step.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    // malloc(0) may return null, which a nothrow caller would take for a failure.
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return std::malloc(bytes == 0 ? 1 : bytes);
}
// free accepts memory from both malloc and posix_memalign, so the sized and aligned forms below
// need nothing more.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
