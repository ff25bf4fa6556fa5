#include "store/value_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/workers.h"

namespace table {
namespace {

// Values in ascending key order: a null, numbers, then texts that tie on their first
// sixteen bytes, differ only past them, are prefixes of each other, or hold a zero byte.
std::vector<Variant> ascendingKeys() {
    return {Variant(),
            Variant(-3),
            Variant(2.5),
            Variant(7),
            Variant(""),
            Variant("a"),
            Variant(std::string("a\0", 2)),
            Variant("ab"),
            Variant("abcdefghijklmnop"),
            Variant("abcdefghijklmnopq"),
            Variant("abcdefghijklmnopr"),
            Variant("Ёлкин"),
            Variant("Анна Смирнова"),
            Variant("Анна Смирнова-Ким")};
}

// For every pair in key order the prefixes never disagree with the keys, ascending and
// descending, whether taken from a value or from the store; and an exact prefix is shared
// only by equal keys.
TEST(ValueOrderTest, KeyPrefixNeverContradictsTheKeyOrder) {
    std::vector<Variant> keys = ascendingKeys();
    RecordStore store(1);
    std::vector<Slot> slots;
    for (const Variant& key : keys) {
        slots.push_back(store.add());
        store.set(slots.back(), 0, key);
    }
    for (std::size_t i = 1; i < keys.size(); ++i)
        ASSERT_LT(compareKey(keys[i - 1], store, slots[i], 0), 0) << keys[i].toString();
    for (bool descending : {false, true}) {
        KeyOrder order{descending, false};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(keyPrefix(keys[i], order), keyPrefix(store, slots[i], 0, order))
                << keys[i].toString();
            for (std::size_t j = 0; j < keys.size(); ++j) {
                int byKey = compareKey(keys[i], store, slots[j], 0, order);
                KeyPrefix a = keyPrefix(keys[i], order);
                KeyPrefix b = keyPrefix(keys[j], order);
                std::string pair = keys[i].toString() + " / " + keys[j].toString();
                if (byKey < 0) {
                    EXPECT_LE(a, b) << pair << (descending ? " descending" : "");
                } else if (byKey > 0) {
                    EXPECT_GE(a, b) << pair << (descending ? " descending" : "");
                }
                if (a == b && a.exact()) {
                    EXPECT_EQ(byKey, 0) << pair;
                }
            }
        }
    }
    // A case-insensitive order summarises every value alike: its searches compare keys.
    EXPECT_EQ(keyPrefix(Variant("b"), KeyOrder{false, true}),
              keyPrefix(Variant("A"), KeyOrder{false, true}));
}

// The text summary on random byte strings drawn to meet every case of its encoding: ASCII,
// both lead bytes of Cyrillic letters followed by every kind of byte or by nothing, other
// bytes above 7F, zero bytes, texts that begin with one another. Sorted by their bytes, the
// texts' summaries never go down, and equal exact summaries come only from equal texts.
TEST(ValueOrderTest, TextSummaryOrdersAnyBytesAsTheyOrder) {
    const std::string alphabet(
        "\x00\x01"
        "azAZ \x7f\x80\x8f\x90\xbf\xc0\xcf\xd0\xd1\xd2\xff",
        18);
    std::mt19937 random(9);
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        for (std::size_t n = random() % 24; n > 0; --n)
            text += random() % 3 == 0 ? alphabet[random() % alphabet.size()]
                                      : std::string("\xd0\xd1")[random() % 2];
        texts.push_back(text);
        if (!text.empty())
            texts.push_back(text.substr(0, random() % text.size()));
    }
    std::sort(texts.begin(), texts.end());
    for (std::size_t i = 1; i < texts.size(); ++i) {
        KeyPrefix before = summariseText(texts[i - 1]);
        KeyPrefix after = summariseText(texts[i]);
        ASSERT_LE(before, after) << i;
        if (before == after && before.exact()) {
            ASSERT_EQ(texts[i - 1], texts[i]) << i;
        }
    }
}

// What the encoding is for: a name of up to fifteen Cyrillic letters fits its summary, and
// names that first differ past their sixteenth byte are told apart.
TEST(ValueOrderTest, TextSummaryHoldsFifteenCyrillicLetters) {
    EXPECT_TRUE(summariseText("Константин Кузн").exact());
    EXPECT_FALSE(summariseText("Константин Кузне").exact());
    EXPECT_TRUE(summariseText("").exact());
    EXPECT_TRUE(summariseText("Peter Thompson").exact());
    EXPECT_FALSE(summariseText("Katherine Johnson").exact());
    EXPECT_LT(summariseText("Константин Иванов"), summariseText("Константин Кузнецов"));
    EXPECT_LT(summariseText("Светлана Ёлкин"), summariseText("Светлана Иванов"));
}

// The check of an opened table's order compares values whole only where their summaries tie:
// it must take equal values side by side and refuse any two neighbours swapped, above all
// those whose summaries tie without being exact (numbers, texts alike in their first
// sixteen bytes, every text of a case-insensitive order).
TEST(ValueOrderTest, KeyPrefixesIfSortedTakesOrderedValuesAndRefusesAnySwap) {
    auto check = [](const std::vector<Variant>& values, KeyOrder order, bool sorted) {
        RecordStore store(1);
        std::vector<Slot> slots;
        for (const Variant& value : values) {
            slots.push_back(store.add());
            store.set(slots.back(), 0, value);
        }
        std::vector<KeyPrefix> prefixes(slots.size());
        ASSERT_EQ(keyPrefixesIfSorted(store, slots, 0, order, prefixes.data()), sorted)
            << values.front().toString() << " ...";
        for (std::size_t i = 0; sorted && i < slots.size(); ++i)
            EXPECT_EQ(prefixes[i], keyPrefix(store, slots[i], 0, order));
    };
    for (bool descending : {false, true}) {
        std::vector<Variant> keys = ascendingKeys();
        if (descending)
            std::reverse(keys.begin(), keys.end());
        std::vector<Variant> doubled;
        for (const Variant& key : keys)
            doubled.insert(doubled.end(), {key, key});
        check(doubled, KeyOrder{descending, false}, true);
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            std::vector<Variant> swapped = keys;
            std::swap(swapped[i], swapped[i + 1]);
            SCOPED_TRACE(keys[i].toString() + " / " + keys[i + 1].toString());
            check(swapped, KeyOrder{descending, false}, false);
        }
    }
    check({Variant("a"), Variant("B"), Variant("b"), Variant("c")}, KeyOrder{false, true}, true);
    check({Variant("a"), Variant("c"), Variant("B")}, KeyOrder{false, true}, false);
}

// A large table is checked in parts on several threads: a pair out of order where two parts
// meet is found as anywhere else, for the parts of any number of threads the machine may
// give. The names tie on their summaries, so every pair is compared whole.
TEST(ValueOrderTest, KeyPrefixesIfSortedChecksALargeTableWhereItsPartsMeet) {
    constexpr std::size_t kRecords = 70'000;
    RecordStore store(1);
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < kRecords; ++i) {
        std::string number = std::to_string(i);
        slots.push_back(store.add());
        store.set(slots.back(), 0,
                  Variant("Константин Кузнецов " + std::string(6 - number.size(), '0') + number));
    }
    std::vector<KeyPrefix> prefixes(kRecords);
    ASSERT_TRUE(keyPrefixesIfSorted(store, slots, 0, KeyOrder{}, prefixes.data()));
    EXPECT_EQ(prefixes.back(), keyPrefix(store, slots.back(), 0, KeyOrder{}));
    for (std::size_t workers = 2; workers <= kMostWorkers; ++workers) {
        for (std::size_t worker = 1; worker < workers; ++worker) {
            const std::size_t border = shareStart(kRecords, worker, workers);
            std::swap(slots[border - 1], slots[border]);
            EXPECT_FALSE(keyPrefixesIfSorted(store, slots, 0, KeyOrder{}, prefixes.data()))
                << border;
            std::swap(slots[border - 1], slots[border]);
        }
    }
}

}  // namespace
}  // namespace table
