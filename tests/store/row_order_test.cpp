#include "store/row_order.h"

#include <gtest/gtest.h>

#include <random>

namespace table {
namespace {

// Random inserts and erases across many chunk splits and merges, checked against a vector.
TEST(RowOrderTest, MatchesAPlainVectorUnderRandomEdits) {
    std::mt19937 random(7);
    RowOrder order;
    std::vector<Slot> expected;
    order.assign({});
    for (Slot next = 0; next < 20000; ++next) {
        bool erase = !expected.empty() && random() % 3 == 0;
        if (erase) {
            std::size_t row = random() % expected.size();
            ASSERT_EQ(order.erase(row), expected[row]);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
        } else {
            std::size_t row = random() % (expected.size() + 1);
            order.insert(row, next);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row), next);
        }
        ASSERT_EQ(order.size(), expected.size());
    }
    ASSERT_EQ(order.toVector(), expected);
    for (std::size_t row = 0; row < expected.size(); row += 97) {
        EXPECT_EQ(order.at(row), expected[row]) << row;
    }
}

// The slot-to-row lookup and the row lookup against a vector, while the order grows
// across chunk splits, then drains until chunks disappear, then grows again into reused
// slots and chunks.
TEST(RowOrderTest, RowOfAndAtFollowAPlainVectorThroughSplitsAndRemovals) {
    std::mt19937 random(11);
    RowOrder order;
    std::vector<Slot> expected;
    std::vector<Slot> freeSlots;
    Slot nextSlot = 0;
    auto check = [&](int step) {
        ASSERT_EQ(order.size(), expected.size()) << step;
        for (int probe = 0; probe < 8 && !expected.empty(); ++probe) {
            std::size_t row = random() % expected.size();
            ASSERT_EQ(order.at(row), expected[row]) << "step " << step << " row " << row;
            ASSERT_EQ(order.rowOf(expected[row]), row) << "step " << step << " row " << row;
        }
    };
    // Phases: mostly inserts, mostly erases, mostly inserts again.
    for (int erasePercent : {10, 90, 10}) {
        for (int step = 0; step < 6000; ++step) {
            if (!expected.empty() && static_cast<int>(random() % 100) < erasePercent) {
                // Erase near the front half the time, so whole chunks empty out.
                std::size_t row = random() % 2
                                      ? random() % std::min<std::size_t>(expected.size(), 8)
                                      : random() % expected.size();
                ASSERT_EQ(order.erase(row), expected[row]);
                freeSlots.push_back(expected[row]);
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
            } else {
                Slot slot = nextSlot;
                if (!freeSlots.empty() && random() % 2) {
                    slot = freeSlots.back();
                    freeSlots.pop_back();
                } else {
                    ++nextSlot;
                }
                std::size_t row = random() % (expected.size() + 1);
                order.insert(row, slot);
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row), slot);
            }
            check(step);
        }
    }
    ASSERT_EQ(order.toVector(), expected);
    for (std::size_t row = 0; row < expected.size(); ++row)
        ASSERT_EQ(order.rowOf(expected[row]), row) << row;
    order.assign(expected);
    for (std::size_t row = 0; row < expected.size(); ++row)
        ASSERT_EQ(order.rowOf(expected[row]), row) << row;
}

TEST(RowOrderTest, UpperBoundPlacesAfterEqualKeys) {
    // Slots are their own keys here: 0 0 1 1 1 3, across several chunks.
    std::vector<Slot> slots;
    for (Slot key : {0u, 1u, 3u}) {
        for (int i = 0; i < 1500; ++i)
            slots.push_back(key);
    }
    RowOrder order;
    order.assign(slots);
    auto bound = [&](Slot key) { return order.upperBound([key](Slot s) { return key < s; }); };
    EXPECT_EQ(bound(0), 1500u);
    EXPECT_EQ(bound(1), 3000u);
    EXPECT_EQ(bound(2), 3000u);
    EXPECT_EQ(bound(3), 4500u);
    EXPECT_EQ(order.upperBound([](Slot) { return true; }), 0u);
}

}  // namespace
}  // namespace table
