#include "store/record_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "records_in_order.h"

namespace table {
namespace {

TEST(RecordStoreTest, KeepsEveryKindAndReusesRemovedSlots) {
    RecordStore store(3);
    Slot a = store.add();
    store.set(a, 0, Variant(7));
    store.set(a, 1, Variant("Иван"));
    store.set(a, 2, Variant(2.5));
    Slot b = store.add();
    EXPECT_EQ(store.get(b, 0), Variant());
    EXPECT_EQ(store.get(a, 0), Variant(7));
    EXPECT_EQ(store.get(a, 1), Variant("Иван"));
    EXPECT_FALSE(store.isAscii(a, 1));
    EXPECT_EQ(store.get(a, 2), Variant(2.5));
    store.remove(a);
    EXPECT_EQ(store.liveCount(), 1u);
    Slot c = store.add();
    EXPECT_EQ(c, a);
    EXPECT_EQ(store.get(c, 1), Variant()) << "a reused slot starts empty";
}

// Rewriting text many times forces the arena to compact; values must survive it,
// including a value copied from the store into itself; the texts of removed records go.
TEST(RecordStoreTest, TextSurvivesArenaCompaction) {
    RecordStore store(2);
    std::vector<Slot> slots;
    std::vector<Slot> removed;
    std::string big(4096, 'x');
    for (int i = 0; i < 2100; ++i) {
        Slot s = store.add();
        store.setString(s, 0, i < 100 ? "keep" + std::to_string(i) : big);
        (i < 100 ? slots : removed).push_back(s);
    }
    for (Slot s : removed)
        store.remove(s);
    for (int round = 0; round < 600; ++round) {
        for (Slot s : {slots[0], slots[1]})
            store.setString(s, 1, big);
        store.setString(slots[2], 1, store.string(slots[3], 0));
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(store.string(slots[static_cast<std::size_t>(i)], 0), "keep" + std::to_string(i));
    }
    EXPECT_EQ(store.string(slots[2], 1), "keep3");
    EXPECT_LT(store.memoryBytes(), std::size_t{8} << 20);
}

// The arena copies short texts in moves of a fixed size that overlap: every length up to past
// the longest it copies so, each byte told apart from its neighbours, reads back whole.
TEST(RecordStoreTest, ArenaTextsOfEveryShortLengthReadBackWhole) {
    TextArena arena;
    std::vector<std::pair<TextRef, std::string>> appended;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>('0' + (length * 7 + i) % 75);
        appended.emplace_back(arena.append(text), text);
    }
    for (const auto& [ref, text] : appended)
        EXPECT_EQ(arena.view(ref), text) << text.size();
}

// Texts of every size round-trip, whether they fit in the cell, share an arena block or
// need one of their own, written either way; copies of the store own their text.
TEST(RecordStoreTest, TextOfEverySizeRoundTripsThroughCopies) {
    const std::size_t lengths[] = {0,
                                   1,
                                   8,
                                   9,
                                   TextArena::kSharedTextLimit,
                                   TextArena::kSharedTextLimit + 1,
                                   TextArena::kBlockBytes + 3,
                                   (std::size_t{1} << 24) + 5};
    RecordStore store(2);
    std::vector<std::string> texts;
    for (std::size_t length : lengths) {
        texts.push_back(std::string(length, static_cast<char>('a' + texts.size())));
        Slot slot = store.add();
        store.setString(slot, 0, texts.back());
        store.appendString(slot, 1, texts.back(), true);
    }
    RecordStore copy = store;
    std::vector<Slot> reversed;
    for (Slot s = static_cast<Slot>(texts.size()); s-- > 0;)
        reversed.push_back(s);
    RecordStore reordered = testing_support::copyInOrder(store, reversed);
    store.setString(0, 0, "changed");
    store.setString(1, 1, std::string(40, 'z'));
    for (Slot s = 0; s < texts.size(); ++s) {
        for (std::size_t field : {0u, 1u}) {
            EXPECT_EQ(copy.textLength(s, field), texts[s].size()) << "length " << lengths[s];
            EXPECT_EQ(copy.string(s, field), texts[s]) << "length " << lengths[s];
            EXPECT_TRUE(copy.isAscii(s, field));
            EXPECT_EQ(reordered.string(static_cast<Slot>(texts.size() - 1 - s), field), texts[s]);
        }
    }
    EXPECT_EQ(store.string(0, 0), "changed");
    EXPECT_EQ(store.string(1, 1), std::string(40, 'z'));
}

// A cell may be set from its own text, and a text replacing one of the other size (in the
// cell or in the arena) leaves no trace of it.
TEST(RecordStoreTest, TextSetFromItsOwnCellOrOverAnotherSizeKeepsItsValue) {
    RecordStore store(1);
    Slot slot = store.add();
    const struct {
        std::string text;
        bool ascii;
    } cases[] = {
        {"Иван", false}, {"12345678", true}, {"123456789", true}, {"Ли", false}, {"", true}};
    for (const auto& [text, ascii] : cases) {
        store.setString(slot, 0, text);
        store.setString(slot, 0, store.string(slot, 0));
        EXPECT_EQ(store.string(slot, 0), text);
        EXPECT_EQ(store.textLength(slot, 0), text.size());
        EXPECT_EQ(store.isAscii(slot, 0), ascii) << text;
    }
    store.setInteger(slot, 0, 42);
    EXPECT_EQ(store.get(slot, 0), Variant(42));
}

}  // namespace
}  // namespace table
