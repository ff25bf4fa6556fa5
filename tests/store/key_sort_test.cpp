#include "store/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "store/workers.h"

namespace table {
namespace {

// Pieces that names are made of: Latin and Cyrillic of both cases, Ё and Е, a zero byte,
// and pieces no summary knows (a combining mark, a Han character, a four-byte character),
// so that some texts take the sort's path by comparison alone.
const std::vector<std::string> kPieces = {"",
                                          "a",
                                          "b",
                                          "A",
                                          "Z",
                                          std::string("\0", 1),
                                          "Анна",
                                          "анна",
                                          "Ёлкин",
                                          "Елкин",
                                          " ",
                                          "e\xcc\x81",
                                          "中",
                                          "😀",
                                          "Иван Петров",
                                          "ä",
                                          std::string(20, 'x')};

std::string randomText(std::mt19937& random, std::size_t pieceCount, bool onlySummarised) {
    std::string text;
    std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, pieceCount)(random);
    const std::size_t known = 11;  // the pieces before the first one no summary knows
    for (std::size_t i = 0; i < pieces; ++i) {
        std::size_t piece = random() % (onlySummarised ? known : kPieces.size());
        text += kPieces[piece];
    }
    return text;
}

struct Table {
    RecordStore store{1};
    RowOrder order;
};

// A store of one field holding `values` (a null where one is absent), its order shuffled.
void fill(Table& table, const std::vector<std::optional<std::string>>& values, std::mt19937& random,
          bool shuffle = true) {
    std::vector<Slot> slots;
    for (const auto& value : values) {
        Slot slot = table.store.add();
        if (value)
            table.store.setString(slot, 0, *value);
        slots.push_back(slot);
    }
    if (shuffle)
        std::shuffle(slots.begin(), slots.end(), random);
    table.order.assign(slots);
}

// Orders the table and expects what std::stable_sort by compareSlots gives; then checks that
// the summaries the order keeps, if any, place every key where comparing would.
void expectOrderedAsStableSortWould(Table& table, KeyOrder keys) {
    std::vector<Slot> expected = table.order.toVector();
    std::stable_sort(expected.begin(), expected.end(),
                     [&](Slot a, Slot b) { return compareSlots(table.store, a, b, 0, keys) < 0; });
    orderByKey(table.store, 0, keys, table.order);
    ASSERT_EQ(table.order.toVector(), expected);
    for (std::size_t row = 0; row < expected.size(); row += 1 + expected.size() / 50) {
        Variant key = table.store.get(expected[row], 0);
        auto keyBefore = [&](Slot slot) { return compareKey(key, table.store, slot, 0, keys) < 0; };
        std::size_t byComparing = table.order.upperBound(keyBefore);
        std::optional<KeyPrefix> summary = keyPrefix(key, keys);
        if (summary) {
            ASSERT_EQ(table.order.upperBound(*summary, keyBefore), byComparing) << row;
        }
    }
}

// The order matches std::stable_sort by the index order on random texts of several sizes (a
// table sorted in one part and one distributed into many), with and without nulls and texts
// no summary knows, ascending and descending, case-sensitive and case-blind.
TEST(KeySortTest, MatchesStableSortOnRandomTexts) {
    std::mt19937 random(20240601);
    auto sensitive = Collation::of("ru_RU", Collation::Strength::caseSensitive);
    auto blind = Collation::of("ru_RU", Collation::Strength::caseBlind);
    for (std::size_t count : {0, 1, 2, 300, 20000}) {
        for (bool withNulls : {false, true}) {
            for (bool onlySummarised : {true, false}) {
                for (KeyOrder keys :
                     {KeyOrder{false, sensitive.get()}, KeyOrder{true, sensitive.get()},
                      KeyOrder{false, blind.get()}, KeyOrder{true, blind.get()}}) {
                    std::vector<std::optional<std::string>> values;
                    for (std::size_t i = 0; i < count; ++i) {
                        if (withNulls && random() % 10 == 0)
                            values.emplace_back();
                        else
                            values.push_back(randomText(random, 3, onlySummarised));
                    }
                    SCOPED_TRACE(testing::Message()
                                 << count << " texts, nulls " << withNulls << ", all summarised "
                                 << onlySummarised << ", descending " << keys.descending
                                 << ", case-blind " << (keys.collation == blind.get()));
                    Table table;
                    fill(table, values, random);
                    expectOrderedAsStableSortWould(table, keys);
                }
            }
        }
    }
}

// Names that repeat little: more distinct keys than the sort looks up in a share of the
// rows of any number of threads, or joins over all of them, each name in two cases (one key
// where case is ignored) and one in ten a third time, in shuffled order: identities of one
// key in several shares, of several rows, and of one key in several spellings, and rows
// taken as keys of their own, all of which keep their rows' order.
TEST(KeySortTest, OrdersManyDistinctNamesAsStableSortWould) {
    constexpr std::size_t kNames = 280'000;
    auto sensitive = Collation::of("ru_RU", Collation::Strength::caseSensitive);
    auto blind = Collation::of("ru_RU", Collation::Strength::caseBlind);
    std::vector<std::optional<std::string>> values;
    for (std::size_t i = 0; i < kNames; ++i) {
        std::string name = "Ян ";
        for (std::size_t rest = i; name.size() < 9; rest /= 26)
            name += static_cast<char>('a' + rest % 26);
        values.push_back(name);
        if (i % 10 == 0)
            values.push_back(name);
        name[5] = static_cast<char>(name[5] - 'a' + 'A');
        values.push_back(name);
    }
    for (const Collation* collation : {sensitive.get(), blind.get()}) {
        SCOPED_TRACE(collation == blind.get() ? "case-blind" : "case-sensitive");
        std::mt19937 random(5);
        Table table;
        fill(table, values, random);
        expectOrderedAsStableSortWould(table, KeyOrder{false, collation});
    }
}

// A large table is summarised and checked in shares on several threads, and sorted in parts
// on them: a table already in order but for one pair where two shares meet is put in order
// all the same, for the shares of any number of threads the machine may give.
TEST(KeySortTest, FindsAPairOutOfOrderWhereTheThreadsSharesMeet) {
    constexpr std::size_t kRecords = 70'000;
    auto collation = Collation::of("ru_RU", Collation::Strength::caseSensitive);
    KeyOrder keys{false, collation.get()};
    std::vector<std::optional<std::string>> values;
    for (std::size_t i = 0; i < kRecords; ++i) {
        std::string number = std::to_string(i);
        values.push_back("Константин Кузнецов " + std::string(6 - number.size(), '0') + number);
    }
    std::mt19937 random(3);
    for (std::size_t workers = 2; workers <= kMostWorkers; ++workers) {
        for (std::size_t worker = 1; worker < workers; ++worker) {
            const std::size_t border = shareStart(kRecords, worker, workers);
            std::vector<std::optional<std::string>> swapped = values;
            std::swap(swapped[border - 1], swapped[border]);
            Table table;
            fill(table, swapped, random, false);
            orderByKey(table.store, 0, keys, table.order);
            std::vector<Slot> expected = table.order.toVector();
            std::iota(expected.begin(), expected.end(), Slot{0});
            std::swap(expected[border - 1], expected[border]);
            EXPECT_EQ(table.order.toVector(), expected) << border;
        }
    }
}

// A large table in order but for one pair of neighbours inside a share of the rows, near
// its start, in its middle or near its end: the share that holds the pair tells its keys
// apart from there on as it summarises them, the others after the check, and all of it
// comes out in order. Each name comes in two cases, whose summaries tie.
TEST(KeySortTest, SortsATableOutOfOrderInsideOneShare) {
    constexpr std::size_t kRun = 35;
    constexpr std::size_t kNames = 1000;
    auto collation = Collation::of("ru_RU", Collation::Strength::caseSensitive);
    std::vector<std::optional<std::string>> values;
    for (std::size_t k = 0; k < kNames; ++k) {
        std::string number = std::to_string(k);
        number.insert(0, 3 - number.size(), '0');
        values.insert(values.end(), kRun, "иван " + number);
        values.insert(values.end(), kRun, "Иван " + number);
    }
    std::mt19937 random(7);
    // The last row of one run and the first of the next, away from any share's border.
    for (std::size_t run : {1, 1001, 1999}) {
        SCOPED_TRACE(testing::Message() << "swapped after run " << run);
        std::vector<std::optional<std::string>> swapped = values;
        std::swap(swapped[run * kRun - 1], swapped[run * kRun]);
        Table table;
        fill(table, swapped, random, false);
        expectOrderedAsStableSortWould(table, KeyOrder{false, collation.get()});
    }
}

// Keys that are numbers, integers and floating point of equal values among them (1 and 1.0,
// 0 and -0.0), and nulls, in a table large enough for several shares: numbers that compare
// equal sort as one key, however they are held, and keep the order they came in.
TEST(KeySortTest, OrdersNumbersAsStableSortWould) {
    std::mt19937 random(6);
    auto collation = Collation::of("ru_RU", Collation::Strength::caseSensitive);
    for (bool descending : {false, true}) {
        Table table;
        std::vector<Slot> slots;
        for (std::size_t i = 0; i < 70'000; ++i) {
            Slot slot = table.store.add();
            const int value = static_cast<int>(random() % 200) - 100;
            switch (random() % 4) {
                case 0:
                    table.store.setInteger(slot, 0, value);
                    break;
                case 1:
                    table.store.setFloat(slot, 0, value == 0 ? -0.0 : value);
                    break;
                case 2:
                    table.store.setFloat(slot, 0, value + 0.5);
                    break;
                default:
                    break;  // null
            }
            slots.push_back(slot);
        }
        table.order.assign(slots);
        expectOrderedAsStableSortWould(table, KeyOrder{descending, collation.get()});
    }
}

// Equal texts keep the order they came in, also when they tie on their summaries with
// texts that differ from them only past the summary or only in case.
TEST(KeySortTest, KeepsTheGivenOrderOfEqualTexts) {
    auto collation = Collation::of("", Collation::Strength::caseSensitive);
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(std::string(30, 'q') + (i % 3 == 0 ? "b" : (i % 3 == 1 ? "a" : "A")));
    std::mt19937 random(4);
    Table table;
    fill(table, values, random);
    std::vector<Slot> given = table.order.toVector();
    orderByKey(table.store, 0, KeyOrder{false, collation.get()}, table.order);
    std::vector<Slot> expected;
    for (char last : {'a', 'A', 'b'}) {
        std::copy_if(given.begin(), given.end(), std::back_inserter(expected),
                     [&](Slot s) { return table.store.string(s, 0).back() == last; });
    }
    EXPECT_EQ(table.order.toVector(), expected);
}

}  // namespace
}  // namespace table
