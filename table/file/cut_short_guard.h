#pragma once
// CutShortGuard keeps a file mapped for reading from killing the process when another program
// cuts the file short meanwhile: touching a mapped page past the file's new end raises SIGBUS.
// While a guard stands, such a fault inside its range is answered by zeroed pages put over the
// rest of the range, so that the reader reads on through zeros, and the guard records it; the
// owner then checks cutShort() and refuses what was read. A SIGBUS anywhere else goes to the
// handler that was there before (the default one ends the process, as without a guard).
//
// The handler is installed with the first guard and stays. At most a few guards stand at
// once; a guard that finds no free place is not active(), and its range must not be mapped
// from a file.

#include <cstddef>

namespace table {

class CutShortGuard {
public:
    // Guards `length` bytes from `begin`, a mapping that the owner unmaps only after the
    // guard is gone.
    CutShortGuard(const void* begin, std::size_t length) noexcept;
    CutShortGuard(const CutShortGuard&) = delete;
    CutShortGuard& operator=(const CutShortGuard&) = delete;
    ~CutShortGuard();

    bool active() const { return slot_ >= 0; }
    // True once a page of the range was found past the file's end.
    bool cutShort() const;

private:
    int slot_ = -1;
};

}  // namespace table
