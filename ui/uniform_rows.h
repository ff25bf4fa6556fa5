#pragma once
// UniformRows: where the grid's rows stand, all of one height, scrolled a row at a step.
//
// Qt's table view places rows through its vertical header, which keeps an item per row and
// walks them all whenever a row comes or goes: at ten million rows each change costs
// milliseconds. Rows of one height need no such items: a row's place is its number times the
// height, so every question here costs the same at any row count. The scroll bar's value is
// the first row shown, and at its maximum the last row stands at the bottom of the viewport,
// as Qt's header places them.

class UniformRows {
public:
    int height() const { return height_; }
    void setHeight(int height) { height_ = height > 0 ? height : 1; }
    // How far row 0's top is above the viewport's, in pixels.
    long long offset() const { return offset_; }

    // The row at `y` pixels from the viewport's top, -1 past either end of `rows` rows.
    int rowAt(int y, int rows) const;
    // The top of `row`, in pixels from the viewport's top.
    int rowTop(int row) const;

    // The scroll bar's maximum and its page for `rows` rows in a viewport `viewportHeight`
    // high: the rows that fit whole, at least one.
    int rowsInPage(int viewportHeight) const;
    int scrollMaximum(int rows, int viewportHeight) const;
    // Scrolls to the scroll bar's `value` of `maximum`; returns how many pixels the rows
    // moved down.
    int scrollTo(int value, int maximum, int rows, int viewportHeight);

    // The scroll bar's value that shows `row` at the top, the middle or the bottom of a
    // viewport `viewportHeight` high.
    enum class Place { Top, Middle, Bottom };
    int valueShowing(int row, Place place, int viewportHeight) const;

private:
    int height_ = 1;
    long long offset_ = 0;
};
