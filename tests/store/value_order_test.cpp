#include "store/value_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace table {
namespace {

std::shared_ptr<const Collation> russian(
    Collation::Strength strength = Collation::Strength::caseSensitive) {
    return Collation::of("ru_RU", strength);
}

// Values in ascending key order under the Russian collation, case-sensitive: a null,
// numbers, then texts: Cyrillic before Latin, lowercase before its capital, Ё beside Е,
// texts the collation holds equal by their code points (и and a breve before the precomposed
// й), and texts no summary knows among them.
std::vector<Variant> ascendingKeys() {
    return {Variant(),      Variant(-3),     Variant(2.5),     Variant(7),
            Variant(""),    Variant("анна"), Variant("Анна"),  Variant("Анна Смирнова"),
            Variant("ёж"),  Variant("Ёлка"), Variant("Ель"),   Variant("и\xcc\x86"),
            Variant("й"),   Variant("Яна"),  Variant("alice"), Variant("Ärger"),
            Variant("Zoe"), Variant("中村")};
}

RecordStore storeOf(const std::vector<Variant>& keys, std::vector<Slot>& slots) {
    RecordStore store(1);
    for (const Variant& key : keys) {
        slots.push_back(store.add());
        store.set(slots.back(), 0, key);
    }
    return store;
}

// Every pair compares as the list has it, ascending and descending, from a value and from
// the store; where both have summaries these never disagree with the keys, and a value's
// summary is its cell's.
TEST(ValueOrderTest, KeysCompareInCollationOrderAndSummariesNeverContradictIt) {
    auto collation = russian();
    std::vector<Variant> keys = ascendingKeys();
    std::vector<Slot> slots;
    RecordStore store = storeOf(keys, slots);
    for (bool descending : {false, true}) {
        KeyOrder order{descending, collation.get()};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(keyPrefix(keys[i], order), keyPrefix(store, slots[i], 0, order))
                << keys[i].toString();
            for (std::size_t j = 0; j < keys.size(); ++j) {
                std::string pair = keys[i].toString() + " / " + keys[j].toString() +
                                   (descending ? " descending" : "");
                int expected = (i < j ? -1 : (i > j ? 1 : 0)) * (descending ? -1 : 1);
                ASSERT_EQ(compareKey(keys[i], store, slots[j], 0, order), expected) << pair;
                ASSERT_EQ(compareSlots(store, slots[i], slots[j], 0, order), expected) << pair;
                auto a = keyPrefix(keys[i], order);
                auto b = keyPrefix(keys[j], order);
                if (a && b && expected < 0) {
                    EXPECT_LE(*a, *b) << pair;
                }
            }
        }
    }
    EXPECT_FALSE(keyPrefix(Variant("中村"), KeyOrder{false, collation.get()}));
    EXPECT_FALSE(keyPrefix(Variant("Анна"), KeyOrder{})) << "no collation, no summary";
}

// Case-blind, texts that differ in case alone are equal keys; accents still count.
TEST(ValueOrderTest, ACaseBlindOrderHoldsCaseVariantsEqual) {
    auto collation = russian(Collation::Strength::caseBlind);
    std::vector<Slot> slots;
    RecordStore store =
        storeOf({Variant("анна"), Variant("АННА"), Variant("Ёж"), Variant("еж")}, slots);
    KeyOrder order{false, collation.get()};
    EXPECT_EQ(compareSlots(store, slots[0], slots[1], 0, order), 0);
    EXPECT_NE(compareSlots(store, slots[2], slots[3], 0, order), 0);
    EXPECT_EQ(keyPrefix(store, slots[0], 0, order), keyPrefix(store, slots[1], 0, order));
}

}  // namespace
}  // namespace table
