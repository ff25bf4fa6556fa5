#include "store/key_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "scratch_array.h"
#include "store/value_order.h"
#include "store/workers.h"
#include "text_words.h"

namespace table {
namespace {

// The first bytes of a text as numbers that compare as the bytes do, zero-padded: the sort
// reads them from here, gathered once in slot order, and reads a record's text only where
// two texts share the whole prefix.
constexpr std::size_t kPrefixWords = 5;  // 40 bytes: a name of 20 Cyrillic letters
constexpr std::size_t kPrefixBytes = kPrefixWords * 8;

// Ranges this short are sorted by insertion; the radix passes cost more than they save.
constexpr std::size_t kInsertionSortBelow = 24;

// From this many texts on, the entries are first distributed by the texts' first two bytes,
// so that each part's entries and radix passes stay in the cache.
constexpr std::size_t kSplitFrom = std::size_t{1} << 14;
constexpr std::size_t kSplitParts = std::size_t{1} << 16;

// From kParallelFrom texts on (workers.h), the entries are distributed and the parts sorted
// on several threads: at 100k texts they save about a sixth of the whole open out of order.

struct Entry {
    std::array<std::uint64_t, kPrefixWords> prefix;
    std::uint32_t length;  // of the text in bytes, at most UINT32_MAX
    Slot slot;
};

// What the radix passes move: one prefix word of a text, what names the text (an entry's
// index or a slot, see EntryTexts and StoreTexts), and the text's length, so that ties on
// short texts read nothing more. Every pass keeps equal items in their given order.
struct Item {
    std::uint64_t word;
    std::uint32_t ref;
    std::uint32_t length;
};

// Where a sort writes what it found: the slots in key order, and beside each the KeyPrefix
// of its text (value_order.h).
struct Sorted {
    Slot* slots;
    KeyPrefix* keys;

    Sorted operator+(std::size_t offset) const { return {slots + offset, keys + offset}; }
};

// The part a text goes to, from its first word: its first two bytes, zero-padded.
std::size_t partOf(std::uint64_t firstWord) {
    return static_cast<std::size_t>(firstWord >> 48);
}

// Texts gathered as entries beforehand, items naming them by index: the entries of a part
// lie together, where reading the store in their order would miss the cache on most.
class EntryTexts {
public:
    EntryTexts(const RecordStore& store, std::size_t field, const Entry* entries)
        : store_(store), field_(field), entries_(entries) {}

    Item item(std::uint32_t ref) const {
        return {entries_[ref].prefix[0], ref, entries_[ref].length};
    }
    std::uint64_t word(std::uint32_t ref, std::size_t w) const { return entries_[ref].prefix[w]; }
    Slot slot(std::uint32_t ref) const { return entries_[ref].slot; }
    // The text's KeyPrefix, from its prefix: summariseText reads no more of a text than a
    // prefix holds.
    KeyPrefix key(std::uint32_t ref) const {
        static_assert(kPrefixBytes >= 32);
        const Entry& entry = entries_[ref];
        char bytes[kPrefixBytes];
        for (std::size_t w = 0; w < kPrefixWords; ++w)
            storeBigEndian(bytes + 8 * w, entry.prefix[w]);
        return summariseText({bytes, std::min<std::size_t>(entry.length, kPrefixBytes)});
    }
    std::string_view text(std::uint32_t ref) const { return store_.string(slot(ref), field_); }

private:
    const RecordStore& store_;
    std::size_t field_;
    const Entry* entries_;
};

// Texts read from the store where needed, items naming the given slots by index: for a
// table whose texts stay in the cache, where entries would only cost their fill and fresh
// memory. Each text's KeyPrefix is made beforehand, in the given order.
class StoreTexts {
public:
    StoreTexts(const RecordStore& store, std::size_t field, const Slot* slots,
               const KeyPrefix* keys)
        : store_(store), field_(field), slots_(slots), keys_(keys) {}

    // REQUIRES: w >= 1.
    std::uint64_t word(std::uint32_t ref, std::size_t w) const {
        std::string_view given = text(ref);
        return given.size() >= 8 ? wordOfLongText(given, w) : 0;
    }
    Slot slot(std::uint32_t ref) const { return slots_[ref]; }
    KeyPrefix key(std::uint32_t ref) const { return keys_[ref]; }
    std::string_view text(std::uint32_t ref) const { return store_.string(slots_[ref], field_); }

private:
    const RecordStore& store_;
    std::size_t field_;
    const Slot* slots_;
    const KeyPrefix* keys_;
};

// Sorts items with buffers of its own, reading their texts from `Texts`; a worker's sorter
// takes the parts it is given one after another.
template <class Texts>
class PartSorter {
public:
    PartSorter(const Texts& texts, std::size_t largestPart)
        : texts_(texts), items_(largestPart), spare_(largestPart) {}

    const Texts& texts() const { return texts_; }
    // Where the caller puts the items to sort, in their given order.
    Item* items() { return items_.data(); }

    // Writes the slots of the first `count` of items(), whose texts agree on their first
    // `depth` bytes, in key order to `out`.
    void sort(std::size_t count, std::size_t depth, Sorted out) {
        sortRange(items_.data(), spare_.data(), count, depth, out);
    }

private:
    // Sorts `count` items, in their given order, whose texts agree on the bytes before
    // `depth`, and writes their slots in that order to `out`; each item holds its entry's
    // word that holds byte `depth`. A byte a pass, most significant first, so that distinct
    // texts are apart after a few passes. A pass distributes the items into `spare`, which
    // then holds them for the next: `items` is free for that pass to use as its spare.
    void sortRange(Item* items, Item* spare, std::size_t count, std::size_t depth, Sorted out) {
        std::size_t level = depth / 8;
        // Bytes that every item shares need no pass: go to the first that differs, the first
        // where the smallest and the largest word differ. Equal texts, often many copies of
        // one name, so pass word by word without a comparison.
        // Two of each, on alternate items, so that neither waits for the other's compare.
        std::uint64_t smallest = items[0].word, largest = items[0].word;
        std::uint64_t smallest2 = smallest, largest2 = largest;
        std::size_t at = 1;
        for (; at + 1 < count; at += 2) {
            smallest = std::min(smallest, items[at].word);
            largest = std::max(largest, items[at].word);
            smallest2 = std::min(smallest2, items[at + 1].word);
            largest2 = std::max(largest2, items[at + 1].word);
        }
        if (at < count) {
            smallest = std::min(smallest, items[at].word);
            largest = std::max(largest, items[at].word);
        }
        smallest = std::min(smallest, smallest2);
        largest = std::max(largest, largest2);
        if (smallest == largest)
            return sortTies(items, spare, count, level, out);
        if (count < kInsertionSortBelow)
            return sortFew(items, spare, count, level, out);
        depth = level * 8 + static_cast<std::size_t>(std::countl_zero(smallest ^ largest)) / 8;
        const unsigned shift = 56 - 8 * static_cast<unsigned>(depth % 8);
        // Digits count from the smallest present, and only those up to the largest are
        // visited: a bucket pass costs what its items cost.
        const std::uint64_t lowest = (smallest >> shift) & 0xFF;
        const auto digits = static_cast<std::size_t>(((largest >> shift) & 0xFF) - lowest) + 1;
        auto digitOf = [&](const Item& item) { return ((item.word >> shift) & 0xFF) - lowest; };
        // Counted in two tables, alternate items, so that a run of one digit does not wait
        // on each count's store before the next.
        std::array<std::uint32_t, 257> starts;
        std::array<std::uint32_t, 256> others;
        std::fill_n(starts.begin(), digits + 1, 0);
        std::fill_n(others.begin(), digits, 0);
        std::size_t i = 0;
        for (; i + 1 < count; i += 2) {
            ++starts[digitOf(items[i]) + 1];
            ++others[digitOf(items[i + 1])];
        }
        if (i < count)
            ++starts[digitOf(items[i]) + 1];
        for (std::size_t digit = 0; digit < digits; ++digit)
            starts[digit + 1] += starts[digit] + others[digit];
        std::array<std::uint32_t, 256> next;
        std::copy_n(starts.begin(), digits, next.begin());
        for (std::size_t i = 0; i < count; ++i)
            spare[next[digitOf(items[i])]++] = items[i];
        for (std::size_t digit = 0; digit < digits; ++digit) {
            std::size_t start = starts[digit], size = starts[digit + 1] - start;
            if (size == 1)
                put(out, start, spare[start].ref);
            else if (size > 1)
                sortByte(spare + start, items + start, size, depth, out + start);
        }
    }

    // sortRange for a few items: by their words alone, by insertion, which keeps equal words
    // in their given order without reading an entry; then each run of equal words by what
    // follows them.
    void sortFew(Item* items, Item* spare, std::size_t count, std::size_t level, Sorted out) {
        for (std::size_t i = 1; i < count; ++i) {
            Item item = items[i];
            std::size_t j = i;
            for (; j > 0 && items[j - 1].word > item.word; --j)
                items[j] = items[j - 1];
            items[j] = item;
        }
        for (std::size_t run = 0, end; run < count; run = end) {
            for (end = run + 1; end < count && items[end].word == items[run].word;)
                ++end;
            if (end - run == 1)
                put(out, run, items[run].ref);
            else
                sortTies(items + run, spare + run, end - run, level, out + run);
        }
    }

    // Sorts items that agree on the bytes up to and including `depth`.
    void sortByte(Item* items, Item* spare, std::size_t count, std::size_t depth, Sorted out) {
        if (depth % 8 == 7)
            sortTies(items, spare, count, depth / 8, out);
        else
            sortRange(items, spare, count, depth + 1, out);
    }

    // Orders items that agree on the words up to and including `level`.
    void sortTies(Item* items, Item* spare, std::size_t count, std::size_t level, Sorted out) {
        std::uint32_t longest = 0;
        for (std::size_t i = 0; i < count; ++i)
            longest = std::max(longest, items[i].length);
        if (longest <= (level + 1) * 8) {
            // Each text lies within the words compared, so a shorter one is a prefix of a
            // longer one: length decides, and the given order among equal lengths.
            auto shorter = [](const Item& a, const Item& b) { return a.length < b.length; };
            if (!std::is_sorted(items, items + count, shorter))
                std::stable_sort(items, items + count, shorter);
        } else if (level + 1 < kPrefixWords) {
            for (std::size_t i = 0; i < count; ++i)
                items[i].word = texts_.word(items[i].ref, level + 1);
            return sortRange(items, spare, count, (level + 1) * 8, out);
        } else {
            std::stable_sort(items, items + count,
                             [&](const Item& a, const Item& b) { return lessPastPrefix(a, b); });
        }
        emit(items, count, out);
    }

    // Writes the slots of `count` items, sorted, to `out`.
    void emit(const Item* items, std::size_t count, Sorted out) const {
        for (std::size_t i = 0; i < count; ++i)
            put(out, i, items[i].ref);
    }

    void put(Sorted out, std::size_t at, std::uint32_t ref) const {
        out.slots[at] = texts_.slot(ref);
        out.keys[at] = texts_.key(ref);
    }

    // The order of two items whose texts agree on the whole prefix: the text past the
    // prefix, or the length where one lies within it, as that one is a prefix of the other.
    bool lessPastPrefix(const Item& a, const Item& b) const {
        if (a.length > kPrefixBytes && b.length > kPrefixBytes)
            return texts_.text(a.ref).substr(kPrefixBytes) <
                   texts_.text(b.ref).substr(kPrefixBytes);
        return a.length < b.length;
    }

    Texts texts_;
    ScratchArray<Item> items_;
    ScratchArray<Item> spare_;
};

class KeySorter {
public:
    KeySorter(const RecordStore& store, std::size_t field, std::vector<Slot>& slots,
              KeyPrefix* keys)
        : store_(store), field_(field), slots_(slots), keys_(keys) {}

    // Puts the slots in key order, equal keys in their given order, sets the keys to their
    // KeyPrefixes in that order, and returns true; or returns false, the slots untouched,
    // when a slot's value is not a text.
    bool sort() { return slots_.size() < kSplitFrom ? sortFew() : sortByParts(); }

private:
    // The sort of a table small enough for its texts to stay in the cache: the items name
    // the given slots, and the sorter reads their texts from the store.
    bool sortFew() {
        std::size_t count = slots_.size();
        std::vector<Slot> given = slots_;
        std::vector<KeyPrefix> keys(count);
        PartSorter<StoreTexts> sorter(StoreTexts(store_, field_, given.data(), keys.data()), count);
        Item* items = sorter.items();
        for (std::size_t i = 0; i < count; ++i) {
            if (!isText(given[i]))
                return false;
            std::string_view text = this->text(given[i]);
            keys[i] = summariseText(text);
            items[i] = {firstWord(given[i], text), static_cast<std::uint32_t>(i),
                        static_cast<std::uint32_t>(text.size())};
        }
        sorter.sort(count, 0, {slots_.data(), keys_});
        return true;
    }

    // The sort of a large table: entries gathered by their texts' first two bytes, and each
    // part of them sorted on its own, where its entries and buffers stay in the cache.
    bool sortByParts() {
        std::size_t count = slots_.size();
        ScratchArray<Entry> entries(count);
        std::size_t workers = workersFor(count);
        std::vector<std::uint32_t> starts;
        if (!gatherEntries(entries, workers, starts))
            return false;
        // The entries hold every slot now, so the sorted slots can take the given ones' place.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;  // begin, end
        std::size_t largest = 0;
        for (std::size_t part = 0; part < kSplitParts; ++part) {
            if (starts[part + 1] > starts[part]) {
                parts.emplace_back(starts[part], starts[part + 1]);
                largest = std::max<std::size_t>(largest, starts[part + 1] - starts[part]);
            }
        }
        // Each worker holds buffers for the largest part: no more of them than would hold
        // the whole table's items.
        workers = std::clamp<std::size_t>(count / largest, 1, workers);
        std::deque<PartSorter<EntryTexts>> sorters;
        for (std::size_t worker = 0; worker < workers; ++worker)
            sorters.emplace_back(EntryTexts(store_, field_, entries.data()), largest);
        std::atomic<std::size_t> nextPart{0};
        runOnWorkers(workers, [&](std::size_t worker) {
            for (std::size_t p; (p = nextPart.fetch_add(1)) < parts.size();) {
                auto [begin, end] = parts[p];
                PartSorter<EntryTexts>& sorter = sorters[worker];
                for (std::uint32_t ref = begin; ref < end; ++ref)
                    sorter.items()[ref - begin] = sorter.texts().item(ref);
                sorter.sort(end - begin, 2, Sorted{slots_.data(), keys_} + begin);
            }
        });
        return true;
    }

    // Fills the entries in slot order, distributed stably by their parts, each worker taking
    // an equal share of the slots; sets `starts` to where each part starts, and the end.
    // Returns false, the entries unfilled, when a slot's value is not a text.
    bool gatherEntries(ScratchArray<Entry>& entries, std::size_t workers,
                       std::vector<std::uint32_t>& starts) {
        std::size_t count = slots_.size();
        // counts[w][p] is the number of worker w's texts in part p, then where they go.
        std::vector<std::vector<std::uint32_t>> counts(workers,
                                                       std::vector<std::uint32_t>(kSplitParts));
        std::atomic<bool> allText{true};
        runOnWorkers(workers, [&](std::size_t worker) {
            std::vector<std::uint32_t>& mine = counts[worker];
            for (std::size_t i = shareStart(count, worker, workers),
                             end = shareStart(count, worker + 1, workers);
                 i < end; ++i) {
                if (!isText(slots_[i])) {
                    allText.store(false, std::memory_order_relaxed);
                    return;
                }
                ++mine[partOf(firstWord(slots_[i], text(slots_[i])))];
            }
        });
        if (!allText.load(std::memory_order_relaxed))
            return false;
        starts.assign(kSplitParts + 1, 0);
        std::uint32_t next = 0;
        for (std::size_t part = 0; part < kSplitParts; ++part) {
            starts[part] = next;
            for (std::vector<std::uint32_t>& mine : counts)
                next += std::exchange(mine[part], next);
        }
        starts[kSplitParts] = next;
        runOnWorkers(workers, [&](std::size_t worker) {
            std::vector<std::uint32_t>& mine = counts[worker];
            for (std::size_t i = shareStart(count, worker, workers),
                             end = shareStart(count, worker + 1, workers);
                 i < end; ++i) {
                std::string_view given = text(slots_[i]);
                std::uint64_t first = firstWord(slots_[i], given);
                fill(entries[mine[partOf(first)]++], slots_[i], given, first);
            }
        });
        return true;
    }

    bool isText(Slot slot) const { return store_.kind(slot, field_) == VarType::String; }
    std::string_view text(Slot slot) const { return store_.string(slot, field_); }

    // The first word of `given`, the text of `slot`; one that fits its cell is read from there.
    std::uint64_t firstWord(Slot slot, std::string_view given) const {
        return given.size() >= 8 ? wordOfLongText(given, 0)
                                 : wordOfShortText(store_.shortText(slot, field_));
    }

    // Fills `entry` for `given`, the text of `slot`, whose first word is `first`.
    static void fill(Entry& entry, Slot slot, std::string_view given, std::uint64_t first) {
        entry.length = static_cast<std::uint32_t>(given.size());
        entry.slot = slot;
        entry.prefix[0] = first;
        for (std::size_t w = 1; w < kPrefixWords; ++w)
            entry.prefix[w] = given.size() >= 8 ? wordOfLongText(given, w) : 0;
    }

    const RecordStore& store_;
    std::size_t field_;
    std::vector<Slot>& slots_;
    KeyPrefix* keys_;
};

}  // namespace

void stableSortByKey(const RecordStore& store, std::size_t field, std::vector<Slot>& slots,
                     KeyPrefix* keys) {
    // The sorter's passes begin by reading their first item.
    if (slots.size() >= 2 && KeySorter(store, field, slots, keys).sort())
        return;
    std::stable_sort(slots.begin(), slots.end(),
                     [&](Slot a, Slot b) { return compareSlots(store, a, b, field) < 0; });
    for (std::size_t row = 0; row < slots.size(); ++row)
        keys[row] = keyPrefix(store, slots[row], field, {});
}

}  // namespace table
