#include "store/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "store/value_order.h"

namespace table {
namespace {

// Pieces that texts are made of: ASCII, a zero byte, two- and four-byte UTF-8, and a stretch
// longer than the sort's 40-byte prefix, so that texts tie on it and differ past it.
const std::vector<std::string> kPieces = {"",
                                          "a",
                                          "b",
                                          "Z",
                                          std::string("\0", 1),
                                          "Анна",
                                          "Ёлкин",
                                          "😀",
                                          " ",
                                          std::string(45, 'x'),
                                          "Иван Петров",
                                          "\xc3\xa9"};

// A text of up to four pieces; few pieces give many equal texts (ties).
std::string randomText(std::mt19937& random, std::size_t pieceCount) {
    std::string text;
    std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, pieceCount)(random);
    for (std::size_t i = 0; i < pieces; ++i)
        text += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(random)];
    return text;
}

// A store of one field holding `values`, a null where a value is absent, and its slots.
std::vector<Slot> fill(RecordStore& store, const std::vector<std::optional<std::string>>& values) {
    std::vector<Slot> slots;
    for (const auto& value : values) {
        Slot slot = store.add();
        if (value)
            store.setString(slot, 0, *value);
        slots.push_back(slot);
    }
    return slots;
}

// Sorts the slots of `values`, given in a shuffled order, and expects what std::stable_sort by
// the index order gives, with keyPrefix() of each sorted slot beside it.
void expectSortedAsStableSortWould(const std::vector<std::optional<std::string>>& values,
                                   std::mt19937& random) {
    RecordStore store(1);
    std::vector<Slot> slots = fill(store, values);
    std::shuffle(slots.begin(), slots.end(), random);
    std::vector<Slot> expected = slots;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](Slot a, Slot b) { return compareSlots(store, a, b, 0) < 0; });
    std::vector<KeyPrefix> expectedKeys;
    for (Slot slot : expected)
        expectedKeys.push_back(keyPrefix(store, slot, 0, {}));
    std::vector<KeyPrefix> keys(slots.size());
    stableSortByKey(store, 0, slots, keys.data());
    EXPECT_EQ(slots, expected);
    EXPECT_TRUE(keys == expectedKeys) << "the keys beside the sorted slots are not theirs";
}

// The sort matches std::stable_sort by the index order on random texts of several sizes
// (the radix passes, the insertion sort of short ranges and the first distribution of many
// texts), with and without nulls, and on slots given out of slot order.
TEST(KeySortTest, MatchesStableSortOnRandomTexts) {
    std::mt19937 random(20240601);
    for (std::size_t count : {0, 1, 2, 23, 24, 47, 48, 300, 5000, 20000}) {
        for (std::size_t pieceCount : {1, 4}) {
            for (bool withNulls : {false, true}) {
                std::vector<std::optional<std::string>> values;
                for (std::size_t i = 0; i < count; ++i) {
                    if (withNulls && random() % 10 == 0)
                        values.emplace_back();
                    else
                        values.push_back(randomText(random, pieceCount));
                }
                SCOPED_TRACE(testing::Message() << count << " texts of up to " << pieceCount
                                                << " pieces, nulls " << withNulls);
                expectSortedAsStableSortWould(values, random);
            }
        }
    }
}

// From 2^16 texts on, shares of the slots are distributed and the parts sorted on several
// threads: the result is the same, equal texts in their given order across the shares.
TEST(KeySortTest, SortsAsManyTextsAsTheThreadsTakeAsOneThreadWould) {
    std::mt19937 random(20240602);
    std::vector<std::optional<std::string>> values;
    for (std::size_t i = 0; i < (std::size_t{1} << 16) + 1000; ++i)
        values.push_back(randomText(random, 3));
    expectSortedAsStableSortWould(values, random);
}

// Equal texts, all sharing more than the prefix, keep their given order.
TEST(KeySortTest, KeepsTheGivenOrderOfEqualTexts) {
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(std::string(50, 'q') + (i % 2 ? "b" : "a"));
    RecordStore store(1);
    std::vector<Slot> slots = fill(store, values);
    std::reverse(slots.begin(), slots.end());
    std::vector<Slot> given = slots;
    std::vector<KeyPrefix> keys(slots.size());
    stableSortByKey(store, 0, slots, keys.data());
    std::vector<Slot> expected;
    for (char last : {'a', 'b'}) {
        std::copy_if(given.begin(), given.end(), std::back_inserter(expected),
                     [&](Slot s) { return store.string(s, 0).back() == last; });
    }
    EXPECT_EQ(slots, expected);
}

}  // namespace
}  // namespace table
