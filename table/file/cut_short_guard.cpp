#include "cut_short_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace table {
namespace {

struct GuardedSlot {
    std::atomic<bool> taken{false};
    // [begin, end) in whole pages; begin is 0 while the slot guards nothing.
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
};

constexpr int kSlots = 8;
GuardedSlot slots[kSlots];
std::uintptr_t pageSize = 0;
struct sigaction previousAction {};
bool installed = false;

// What the process did with SIGBUS before the guard: its handler runs, or the default action,
// which for a fault means the fault happens again once the handler returns, without one.
void passOn(int signal, siginfo_t* info, void* context) {
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    const bool sent = info->si_code <= 0;
    // A signal sent to a process that ignored it stays ignored, and the guard stays in place.
    if (sent && previousAction.sa_handler == SIG_IGN)
        return;
    ::sigaction(SIGBUS, &previousAction, nullptr);
    if (sent)
        ::raise(signal);  // returning would not bring it back, as a fault comes back
}

// Async-signal-safe: atomics and mmap alone.
void onBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // Only a fault names an address; a sent signal's si_addr is the sender's.
    const bool fault = info->si_code > 0;
    for (GuardedSlot& slot : slots) {
        // begin read again after end: a slot freed and taken again between the two reads
        // would otherwise give one guard's start with another's end.
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (!fault || begin == 0 || begin != slot.begin.load(std::memory_order_acquire) ||
            address < begin || address >= end)
            continue;
        const std::uintptr_t page = address & ~(pageSize - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            slot.cut.store(true, std::memory_order_release);
            errno = savedErrno;
            return;
        }
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

bool install() {
    static std::once_flag once;
    std::call_once(once, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page <= 0)
            return;
        pageSize = static_cast<std::uintptr_t>(page);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        // What was there before is known before the handler can pass anything on to it.
        installed = ::sigaction(SIGBUS, nullptr, &previousAction) == 0 &&
                    ::sigaction(SIGBUS, &action, nullptr) == 0;
    });
    return installed;
}

}  // namespace

CutShortGuard::CutShortGuard(const void* begin, std::size_t length) noexcept {
    if (!install())
        return;
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (!slots[i].taken.compare_exchange_strong(free, true))
            continue;
        const auto first = reinterpret_cast<std::uintptr_t>(begin);
        slots[i].cut.store(false, std::memory_order_relaxed);
        slots[i].end.store((first + length + pageSize - 1) & ~(pageSize - 1),
                           std::memory_order_release);
        slots[i].begin.store(first, std::memory_order_release);
        slot_ = i;
        return;
    }
}

CutShortGuard::~CutShortGuard() {
    if (slot_ < 0)
        return;
    GuardedSlot& slot = slots[slot_];
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

bool CutShortGuard::cutShort() const {
    return slot_ >= 0 && slots[slot_].cut.load(std::memory_order_acquire);
}

}  // namespace table
