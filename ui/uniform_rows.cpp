/*
 * Converts between pixels and rows by arithmetic on the row height and the scroll offset. Here
 * only scrollTo changes the offset, which rowAt and rowTop read. After setHeight it keeps its old
 * pixels until the next scrollTo.
 */
#include "uniform_rows.h"

#include <algorithm>
#include <climits>

int UniformRows::rowAt(int y, int rows) const {
    const long long position = offset_ + y;
    // Division rounds toward zero, so without the negative check -5 / 20 would give row 0.
    if (position < 0 || position >= static_cast<long long>(rows) * height_)
        return -1;
    return static_cast<int>(position / height_);
}

int UniformRows::rowTop(int row) const {
    const long long top = static_cast<long long>(row) * height_ - offset_;
    return static_cast<int>(std::clamp<long long>(top, INT_MIN, INT_MAX));
}

int UniformRows::rowsInPage(int viewportHeight) const {
    return std::max(1, viewportHeight / height_);
}

int UniformRows::scrollMaximum(int rows, int viewportHeight) const {
    return std::max(0, rows - rowsInPage(viewportHeight));
}

int UniformRows::scrollTo(int value, int maximum, int rows, int viewportHeight) {
    const long long length = static_cast<long long>(rows) * height_;
    // Ten rows of 20 in a 50-pixel viewport have maximum 8: value 7 gives offset 140, value 8
    // gives 150, not 160.
    long long offset = static_cast<long long>(std::clamp(value, 0, maximum)) * height_;
    // At the end the last row is whole at the bottom, however the height divides.
    if (maximum > 0 && value >= maximum)
        offset = std::max(0LL, length - viewportHeight);
    const long long moved = offset_ - offset;
    offset_ = offset;
    return static_cast<int>(std::clamp<long long>(moved, INT_MIN, INT_MAX));
}

int UniformRows::valueShowing(int row, Place place, int viewportHeight) const {
    if (place == Place::Top)
        return row;
    const int room = place == Place::Middle ? viewportHeight / 2 : viewportHeight;
    // Row 10 of height 20 at the bottom of 100 pixels gives 10 - 4 = 6; row 2 gives 0, never less.
    return row - std::min(row, std::max(0, room / height_ - 1));
}
