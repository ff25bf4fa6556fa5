// UniformRows, the grid's row geometry: where a row stands and which row a point is on, as
// the scroll bar's value moves, at the ends of the range above all.

#include "ui/uniform_rows.h"

#include <gtest/gtest.h>

namespace {

// Rows 20 px high under a viewport 110 px high: five rows fit whole, the sixth in part.
constexpr int kHeight = 20;
constexpr int kViewport = 110;

TEST(UniformRowsTest, EachScrollValuePutsItsRowAtTheTopAndTheLastValueTheLastRowAtTheBottom) {
    const struct {
        const char* what;
        int rows;
        int value;
        int maximum;
        long long offset;  // row 0's top above the viewport's
    } cases[] = {
        {"the top", 100, 0, 95, 0},
        {"a middle value", 100, 40, 95, 800},
        {"the last value: the last row ends at the bottom", 100, 95, 95, 100 * kHeight - kViewport},
        {"a value past the range", 100, 500, 95, 100 * kHeight - kViewport},
        {"rows that all fit", 3, 0, 0, 0},
        {"ten million rows", 10'000'000, 9'999'995, 9'999'995, 10'000'000LL * kHeight - kViewport},
    };
    for (const auto& c : cases) {
        UniformRows rows;
        rows.setHeight(kHeight);
        EXPECT_EQ(rows.scrollMaximum(c.rows, kViewport), c.maximum) << c.what;
        rows.scrollTo(c.value, c.maximum, c.rows, kViewport);
        EXPECT_EQ(rows.offset(), c.offset) << c.what;
        const int first = static_cast<int>(c.offset / kHeight);
        EXPECT_EQ(rows.rowAt(0, c.rows), first) << c.what;
        EXPECT_EQ(rows.rowTop(first), static_cast<int>(first * kHeight - c.offset)) << c.what;
    }
}

TEST(UniformRowsTest, PointsPastEitherEndAreOnNoRowAndAScrollSaysHowFarTheRowsMoved) {
    UniformRows rows;
    rows.setHeight(kHeight);
    EXPECT_EQ(rows.rowAt(-1, 10), -1);
    EXPECT_EQ(rows.rowAt(10 * kHeight - 1, 10), 9);
    EXPECT_EQ(rows.rowAt(10 * kHeight, 10), -1);
    EXPECT_EQ(rows.rowAt(0, 0), -1);
    EXPECT_EQ(rows.scrollTo(3, 5, 10, kViewport), -3 * kHeight);
    EXPECT_EQ(rows.scrollTo(5, 5, 10, kViewport), -(10 * kHeight - kViewport - 3 * kHeight));
    EXPECT_EQ(rows.scrollTo(0, 5, 10, kViewport), 10 * kHeight - kViewport);
}

// As Qt's table view places a row it scrolls to: at the top, or with as many whole rows above
// it as fit in the room above its middle or its bottom, never before row 0.
TEST(UniformRowsTest, TheValueThatShowsARowAtTheTopTheMiddleOrTheBottom) {
    using Place = UniformRows::Place;
    const struct {
        int row;
        Place place;
        int value;
    } cases[] = {
        {50, Place::Top, 50},  {50, Place::Middle, 49}, {50, Place::Bottom, 46},
        {2, Place::Bottom, 0}, {0, Place::Middle, 0},
    };
    UniformRows rows;
    rows.setHeight(kHeight);
    for (const auto& c : cases)
        EXPECT_EQ(rows.valueShowing(c.row, c.place, kViewport), c.value) << c.row;
}

}  // namespace
