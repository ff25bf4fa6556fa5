#include "store/value_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The first sixteen bytes of `text`, zero bytes past its end.
std::string padded(const std::string& text) {
    std::string head = text.substr(0, 16);
    head.resize(16, '\0');
    return head;
}

// For every pair in key order the prefixes never disagree with the keys, ascending and
// descending, whether taken from a value or from the store; and texts whose first sixteen
// bytes differ (padded with zero bytes) get different prefixes, so a fence decides them.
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
                bool textsDifferEarly = keys[i].type() == VarType::String &&
                                        keys[j].type() == VarType::String &&
                                        padded(keys[i].string()) != padded(keys[j].string());
                if (textsDifferEarly) {
                    EXPECT_NE(a, b) << pair;
                }
            }
        }
    }
    // A case-insensitive order summarises every value alike: its searches compare keys.
    EXPECT_EQ(keyPrefix(Variant("b"), KeyOrder{false, true}),
              keyPrefix(Variant("A"), KeyOrder{false, true}));
}

}  // namespace
}  // namespace table
