#include "store/key_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "store/value_order.h"

namespace table {
namespace {

// The first bytes of a text as numbers that compare as the bytes do, zero-padded: the sort
// reads them from here, gathered once in slot order, and reads a record's text only where
// two texts share the whole prefix.
constexpr std::size_t kPrefixWords = 5;  // 40 bytes: a name of 20 Cyrillic letters
constexpr std::size_t kPrefixBytes = kPrefixWords * 8;

// Ranges this short are sorted by comparison; the radix passes cost more than they save.
constexpr std::size_t kComparisonSortBelow = 48;

struct Entry {
    std::array<std::uint64_t, kPrefixWords> prefix;
    std::uint32_t length;  // of the text in bytes, at most UINT32_MAX
};

// What the radix passes move: one prefix word of an entry, and the entry's position in the
// given order.
struct Item {
    std::uint64_t word;
    std::uint32_t position;
};

Entry makeEntry(std::string_view text) {
    Entry entry{{}, static_cast<std::uint32_t>(text.size())};
    std::memcpy(entry.prefix.data(), text.data(), std::min(text.size(), kPrefixBytes));
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t& word : entry.prefix)
            word = __builtin_bswap64(word);
    }
    return entry;
}

class KeySorter {
public:
    KeySorter(const RecordStore& store, std::size_t field, const std::vector<Slot>& slots)
        : store_(store), field_(field), slots_(slots) {
        entries_.reserve(slots.size());
        for (Slot slot : slots)
            entries_.push_back(makeEntry(store.string(slot, field)));
    }

    // The positions of the given slots in key order, equal keys in their given order.
    std::vector<Item> sorted() {
        std::vector<Item> items(entries_.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = {entries_[i].prefix[0], static_cast<std::uint32_t>(i)};
        buffer_.resize(items.size());
        sortRange(items.data(), items.size(), 0);
        return items;
    }

private:
    // Sorts `count` items whose texts agree on the words before `level` and which are in
    // their given order; each item holds its entry's word `level`.
    void sortRange(Item* items, std::size_t count, std::size_t level) {
        if (count < kComparisonSortBelow) {
            std::sort(items, items + count,
                      [&](const Item& a, const Item& b) { return less(a, b, level); });
            return;
        }
        radixSortByWord(items, count);
        for (std::size_t begin = 0; begin < count;) {
            std::size_t end = begin + 1;
            while (end < count && items[end].word == items[begin].word)
                ++end;
            if (end - begin > 1)
                sortTies(items + begin, end - begin, level);
            begin = end;
        }
    }

    // Orders items that agree on the words up to and including `level`.
    void sortTies(Item* items, std::size_t count, std::size_t level) {
        std::uint32_t longest = 0;
        for (std::size_t i = 0; i < count; ++i)
            longest = std::max(longest, entries_[items[i].position].length);
        if (longest <= (level + 1) * 8) {
            // Each text lies within the words compared, so a shorter one is a prefix of a
            // longer one: length decides, and the given order among equal lengths.
            std::stable_sort(items, items + count, [&](const Item& a, const Item& b) {
                return entries_[a.position].length < entries_[b.position].length;
            });
        } else if (level + 1 < kPrefixWords) {
            for (std::size_t i = 0; i < count; ++i)
                items[i].word = entries_[items[i].position].prefix[level + 1];
            sortRange(items, count, level + 1);
        } else {
            std::sort(items, items + count,
                      [&](const Item& a, const Item& b) { return less(a, b, kPrefixWords); });
        }
    }

    // A stable LSD radix sort of items by their word, a byte a pass, skipping the bytes that
    // all items share.
    void radixSortByWord(Item* items, std::size_t count) {
        std::array<std::array<std::uint32_t, 256>, 8> counts{};
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t b = 0; b < 8; ++b)
                ++counts[b][(items[i].word >> (8 * b)) & 0xFF];
        }
        Item* from = items;
        Item* to = buffer_.data();
        for (std::size_t b = 0; b < 8; ++b) {
            auto& histogram = counts[b];
            if (histogram[(from[0].word >> (8 * b)) & 0xFF] == count)
                continue;
            std::uint32_t sum = 0;
            for (auto& n : histogram)
                sum += std::exchange(n, sum);
            for (std::size_t i = 0; i < count; ++i)
                to[histogram[(from[i].word >> (8 * b)) & 0xFF]++] = from[i];
            std::swap(from, to);
        }
        if (from != items)
            std::copy(from, from + count, items);
    }

    // The full order of two items whose texts agree on the words before `level`: prefix
    // words, then the text past the prefix or the length, then the given order.
    bool less(const Item& a, const Item& b, std::size_t level) const {
        const Entry& x = entries_[a.position];
        const Entry& y = entries_[b.position];
        for (std::size_t w = level; w < kPrefixWords; ++w) {
            if (x.prefix[w] != y.prefix[w])
                return x.prefix[w] < y.prefix[w];
        }
        if (x.length > kPrefixBytes && y.length > kPrefixBytes) {
            int c = text(a).substr(kPrefixBytes).compare(text(b).substr(kPrefixBytes));
            if (c != 0)
                return c < 0;
        } else if (x.length != y.length) {
            // Equal prefixes and one text within its prefix: that one is a prefix of the other.
            return x.length < y.length;
        }
        return a.position < b.position;
    }

    std::string_view text(const Item& item) const {
        return store_.string(slots_[item.position], field_);
    }

    const RecordStore& store_;
    std::size_t field_;
    const std::vector<Slot>& slots_;
    std::vector<Entry> entries_;
    std::vector<Item> buffer_;
};

}  // namespace

void stableSortByKey(const RecordStore& store, std::size_t field, std::vector<Slot>& slots) {
    bool allText = std::all_of(slots.begin(), slots.end(),
                               [&](Slot s) { return store.kind(s, field) == VarType::String; });
    if (!allText) {
        std::stable_sort(slots.begin(), slots.end(),
                         [&](Slot a, Slot b) { return compareSlots(store, a, b, field) < 0; });
        return;
    }
    std::vector<Item> order = KeySorter(store, field, slots).sorted();
    std::vector<Slot> given = slots;
    for (std::size_t i = 0; i < order.size(); ++i)
        slots[i] = given[order[i].position];
}

}  // namespace table
