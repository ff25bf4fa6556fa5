#include "store/row_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace table {
namespace {

// Random inserts and erases, checked against a plain vector: the row lookup and the
// slot-to-row lookup after every step, the whole order at the end and after assigning it anew.
// Each case runs phases of steps, each phase erasing its share of the time.
TEST(RowOrderTest, AtAndRowOfFollowAPlainVectorUnderRandomEdits) {
    const struct {
        const char* what;
        unsigned seed;
        std::vector<int> erasePercents;
        int stepsPerPhase;
        bool reuseSlots;      // an erased record's slot is handed out again
        bool eraseNearFront;  // half the erases hit the first rows, so whole chunks empty out
    } cases[] = {
        {"growing across many chunk splits", 7, {33}, 20000, false, false},
        {"growing, draining until chunks disappear, growing into reused slots",
         11,
         {10, 90, 10},
         6000,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(c.seed);
        RowOrder order;
        order.assign({});
        std::vector<Slot> expected, freeSlots;
        Slot nextSlot = 0;
        for (int erasePercent : c.erasePercents) {
            for (int step = 0; step < c.stepsPerPhase; ++step) {
                if (!expected.empty() && static_cast<int>(random() % 100) < erasePercent) {
                    std::size_t row = c.eraseNearFront && random() % 2
                                          ? random() % std::min<std::size_t>(expected.size(), 8)
                                          : random() % expected.size();
                    ASSERT_EQ(order.erase(row), expected[row]) << step;
                    freeSlots.push_back(expected[row]);
                    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
                } else {
                    Slot slot = nextSlot;
                    if (c.reuseSlots && !freeSlots.empty() && random() % 2) {
                        slot = freeSlots.back();
                        freeSlots.pop_back();
                    } else {
                        ++nextSlot;
                    }
                    std::size_t row = random() % (expected.size() + 1);
                    order.insert(row, slot);
                    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row), slot);
                }
                ASSERT_EQ(order.size(), expected.size()) << step;
                for (int probe = 0; probe < 8 && !expected.empty(); ++probe) {
                    std::size_t row = random() % expected.size();
                    ASSERT_EQ(order.at(row), expected[row]) << "step " << step << " row " << row;
                    ASSERT_EQ(order.rowOf(expected[row]), row) << "step " << step << " row " << row;
                }
            }
        }
        ASSERT_EQ(order.toVector(), expected);
        for (std::size_t row = 0; row < expected.size(); ++row)
            ASSERT_EQ(order.rowOf(expected[row]), row) << row;
        order.assign(expected);
        for (std::size_t row = 0; row < expected.size(); ++row)
            ASSERT_EQ(order.rowOf(expected[row]), row) << row;
    }
}

// Assigning as many rows as a freshly built tree holds, as sorting an opened table does,
// refills that tree's nodes: with the same slots in another order, and with other slots.
// Rows, slots' rows, searches by the keys given, and inserts and erases after it all hold.
TEST(RowOrderTest, AssignOfAsManyRowsRefillsTheTree) {
    constexpr Slot kRows = 100'000;
    std::mt19937 random(9);
    std::vector<Slot> given(kRows);
    for (Slot s = 0; s < kRows; ++s)
        given[s] = s;
    const struct {
        const char* what;
        Slot firstSlot;
    } cases[] = {{"its own slots, shuffled", 0}, {"other slots, shuffled", kRows / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RowOrder order;
        order.assign(given);
        std::vector<Slot> rows(kRows);
        for (Slot s = 0; s < kRows; ++s)
            rows[s] = c.firstSlot + s;
        std::shuffle(rows.begin(), rows.end(), random);
        std::vector<std::uint32_t> keyOf(c.firstSlot + kRows);  // by slot: its row, over 3
        std::vector<KeyPrefix> keys;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            keyOf[rows[row]] = static_cast<std::uint32_t>(row / 3);
            keys.push_back({row / 3, 0});
        }
        order.assign(rows, keys);
        ASSERT_EQ(order.toVector(), rows);
        for (std::size_t row = 0; row < rows.size(); ++row)
            ASSERT_EQ(order.rowOf(rows[row]), row) << row;
        for (Slot s = 0; s < c.firstSlot; ++s)
            ASSERT_FALSE(order.contains(s)) << s;
        RowOrder::FenceOf fenceOf = [&](Slot s) { return KeyPrefix{keyOf[s], 0}; };
        for (std::uint32_t key = 0; key < kRows / 3; key += 997) {
            auto keyBefore = [&](Slot s) { return key < keyOf[s]; };
            ASSERT_EQ(order.upperBound(KeyPrefix{key, 0}, keyBefore), 3 * (key + 1)) << key;
        }
        const Slot added = c.firstSlot + kRows;
        keyOf.push_back(7);
        order.insert(order.upperBound(KeyPrefix{7, 0}, [&](Slot s) { return 7 < keyOf[s]; }), added,
                     fenceOf);
        rows.insert(rows.begin() + 24, added);
        ASSERT_EQ(order.rowOf(added), 24u);
        ASSERT_EQ(order.erase(0, fenceOf), rows.front());
        rows.erase(rows.begin());
        ASSERT_EQ(order.toVector(), rows);
        for (std::size_t row = 0; row < rows.size(); row += 101)
            ASSERT_EQ(order.at(row), rows[row]) << row;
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
    const struct {
        Slot key;
        std::size_t bound;
    } cases[] = {{0, 1500}, {1, 3000}, {2, 3000}, {3, 4500}};
    for (const auto& c : cases)
        EXPECT_EQ(bound(c.key), c.bound) << c.key;
    EXPECT_EQ(order.upperBound([](Slot) { return true; }), 0u);
}

// A sorted order kept with fences through inserts at the upper bound, erases, keys changed
// in place and a stretch of changes without fences, checked against a sorted vector of
// keys. The prefixes are coarse (a key divided by kCoarse), so some searches fall back on
// ties, yet a stale prefix shows; with every prefix alike, every step is a tie.
class FencedUpperBound : public testing::TestWithParam<int> {};

TEST_P(FencedUpperBound, FollowsASortedVector) {
    std::mt19937 random(5);
    constexpr int kKeys = 1'000'000;
    const int kCoarse = GetParam();
    std::vector<int> keyOf;  // by slot
    RowOrder order;
    std::vector<Slot> expected;
    RowOrder::FenceOf fenceOf = [&](Slot s) {
        return KeyPrefix{static_cast<std::uint64_t>(keyOf[s] / kCoarse), 0};
    };
    auto probe = [&](int key) {
        return order.upperBound(
            KeyPrefix{static_cast<std::uint64_t>(std::max(key, 0) / kCoarse), 0},
            [&](Slot s) { return key < keyOf[s]; });
    };
    auto keyAt = [&](std::size_t row) { return keyOf[expected[row]]; };
    auto modelBound = [&](int key) {
        return static_cast<std::size_t>(
            std::upper_bound(expected.begin(), expected.end(), key,
                             [&](int k, Slot s) { return k < keyOf[s]; }) -
            expected.begin());
    };
    // Phases: grow across splits, shrink until chunks disappear, change without fences and
    // set them again, grow again.
    struct Phase {
        int erasePercent;
        bool fenced;
    };
    for (Phase phase : {Phase{20, true}, Phase{85, true}, Phase{30, false}, Phase{20, true}}) {
        if (phase.fenced) {
            std::vector<KeyPrefix> keys;
            for (Slot s : expected)
                keys.push_back(fenceOf(s));
            order.setFences(keys);
        }
        const RowOrder::FenceOf& changeFence = phase.fenced ? fenceOf : RowOrder::FenceOf{};
        for (int step = 0; step < 6000; ++step) {
            int choice = static_cast<int>(random() % 100);
            if (!expected.empty() && choice < phase.erasePercent) {
                std::size_t row = random() % 2
                                      ? random() % std::min<std::size_t>(expected.size(), 8)
                                      : random() % expected.size();
                ASSERT_EQ(order.erase(row, changeFence), expected[row]) << step;
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
            } else if (!expected.empty() && choice < phase.erasePercent + 10) {
                // A new key between the neighbours' keys keeps the row.
                std::size_t row = random() % expected.size();
                int low = row > 0 ? keyAt(row - 1) : 0;
                int high = row + 1 < expected.size() ? keyAt(row + 1) : kKeys;
                keyOf[expected[row]] = low + static_cast<int>(random() % (high - low + 1));
                order.keyChanged(row, changeFence);
            } else {
                // Now and then past every key, so that chunks gain new last slots.
                int key = static_cast<int>(random() % 16 ? random() % kKeys : kKeys + step);
                auto slot = static_cast<Slot>(keyOf.size());
                keyOf.push_back(key);
                std::size_t row = modelBound(key);
                ASSERT_EQ(order.upperBound(fenceOf(slot), [&](Slot s) { return key < keyOf[s]; }),
                          row)
                    << "step " << step << " key " << key;
                order.insert(row, slot, changeFence);
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row), slot);
            }
            ASSERT_EQ(order.size(), expected.size());
            int key = static_cast<int>(random() % (kKeys + 6000)) - 1;
            ASSERT_EQ(probe(key), modelBound(key)) << "step " << step << " key " << key;
        }
    }
    ASSERT_EQ(order.toVector(), expected);
}

// A tree several levels deep: built from a sorted list with keys, grown by inserts, copied,
// drained from the front and at random until nodes merge and the tree is empty, then grown
// from empty until the root has split twice. Rows, slots' rows, searches and the copy are
// checked against a vector throughout. The list is long enough to be built on several
// threads, and its slots are out of slot order, as a sorted table's are.
TEST(RowOrderTest, FollowsAVectorThroughDeepSplitsMergesAndACopy) {
    std::mt19937 random(3);
    constexpr int kBuilt = 70'000;
    std::vector<Slot> expected(kBuilt);
    for (int i = 0; i < kBuilt; ++i)
        expected[static_cast<std::size_t>(i)] = static_cast<Slot>(i);
    std::shuffle(expected.begin(), expected.end(), random);
    std::vector<int> keyOf(kBuilt);  // by slot
    for (std::size_t row = 0; row < expected.size(); ++row)
        keyOf[expected[row]] = 2 * static_cast<int>(row);
    RowOrder::FenceOf fenceOf = [&](Slot s) {
        return KeyPrefix{static_cast<std::uint64_t>(keyOf[s] / 64), 0};
    };
    std::vector<KeyPrefix> keys;
    for (Slot slot : expected)
        keys.push_back(fenceOf(slot));
    RowOrder order;
    order.assign(expected, keys);
    auto check = [&](const RowOrder& o, const char* phase) {
        ASSERT_EQ(o.size(), expected.size()) << phase;
        ASSERT_EQ(o.findIf([](Slot) { return false; }), expected.size())
            << phase << ": the walk along the leaves misses rows";
        for (int probe = 0; probe < 16 && !expected.empty(); ++probe) {
            std::size_t row = random() % expected.size();
            ASSERT_EQ(o.at(row), expected[row]) << phase << " row " << row;
            ASSERT_EQ(o.rowOf(expected[row]), row) << phase << " row " << row;
        }
        int key = static_cast<int>(random() % 150'000);
        auto model = std::upper_bound(expected.begin(), expected.end(), key,
                                      [&](int k, Slot s) { return k < keyOf[s]; });
        ASSERT_EQ(o.upperBound(KeyPrefix{static_cast<std::uint64_t>(key / 64), 0},
                               [&](Slot s) { return key < keyOf[s]; }),
                  static_cast<std::size_t>(model - expected.begin()))
            << phase << " key " << key;
    };
    // Odd keys fill the gaps, a few hundred leaves at a time.
    auto grow = [&](int count, const char* phase) {
        for (int i = 0; i < count; ++i) {
            int key = static_cast<int>(random() % kBuilt) * 2 + 1;
            auto slot = static_cast<Slot>(keyOf.size());
            keyOf.push_back(key);
            auto at = std::upper_bound(expected.begin(), expected.end(), key,
                                       [&](int k, Slot s) { return k < keyOf[s]; });
            order.insert(static_cast<std::size_t>(at - expected.begin()), slot, fenceOf);
            expected.insert(at, slot);
            if (i % 500 == 0)
                check(order, phase);
        }
    };
    ASSERT_EQ(order.toVector(), expected);
    for (std::size_t row = 0; row < expected.size(); ++row)
        ASSERT_EQ(order.rowOf(expected[row]), row) << row;
    check(order, "assigned");
    {
        // Leaves emptied from the back unlink themselves through their left neighbours.
        RowOrder fromTheBack = order;
        std::vector<Slot> rest = expected;
        while (!rest.empty()) {
            ASSERT_EQ(fromTheBack.erase(rest.size() - 1), rest.back());
            rest.pop_back();
            if (rest.size() % 1000 == 0) {
                ASSERT_EQ(fromTheBack.toVector(), rest) << rest.size() << " rows left";
            }
        }
    }
    grow(20'000, "grow");
    RowOrder copy = order;
    const std::vector<Slot> copied = expected;
    for (int i = 0; !expected.empty(); ++i) {
        std::size_t row = i % 3 == 0 ? 0 : random() % expected.size();
        ASSERT_EQ(order.erase(row, fenceOf), expected[row]);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
        if (i % 500 == 0)
            check(order, "drain");
    }
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(copy.toVector(), copied);
    grow(40'000, "grow from empty");
    check(order, "grown");
    EXPECT_EQ(order.toVector(), expected);
}

INSTANTIATE_TEST_SUITE_P(RowOrderTest, FencedUpperBound, testing::Values(4, 2'000'000));

}  // namespace
}  // namespace table
