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
