// BackgroundRelease: what it is handed is freed on its own thread, and gone once wait()
// or the destructor returns.

#include "store/background_release.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

namespace {

// Records the thread that destroys it; a moved-from one records nothing.
struct Freed {
    explicit Freed(std::thread::id* by) : by(by) {}
    Freed(Freed&& other) noexcept : by(std::exchange(other.by, nullptr)) {}
    ~Freed() {
        if (by)
            *by = std::this_thread::get_id();
    }
    std::thread::id* by;
};

TEST(BackgroundRelease, FreesWhatItIsHandedOnAnotherThreadBeforeWaitReturns) {
    std::thread::id first, second;
    table::BackgroundRelease<Freed> release;
    release.begin();
    release.hand(Freed(&first));
    release.begin();  // waits for the first
    EXPECT_NE(first, std::thread::id());
    EXPECT_NE(first, std::this_thread::get_id());
    release.hand(Freed(&second));
    release.wait();
    EXPECT_NE(second, std::thread::id());
    EXPECT_NE(second, std::this_thread::get_id());
}

TEST(BackgroundRelease, ABeginWithNothingHandedEndsAtWaitAndTheDestructorWaits) {
    std::thread::id by;
    {
        table::BackgroundRelease<Freed> release;
        release.begin();
        release.wait();
        release.wait();
        release.begin();
        release.hand(Freed(&by));
    }
    EXPECT_NE(by, std::thread::id());
    EXPECT_NE(by, std::this_thread::get_id());
}

}  // namespace
