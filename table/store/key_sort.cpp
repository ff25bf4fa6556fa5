#include "store/key_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "scratch_array.h"
#include "store/value_order.h"

namespace table {
namespace {

// The first bytes of a text as numbers that compare as the bytes do, zero-padded: the sort
// reads them from here, gathered once in slot order, and reads a record's text only where
// two texts share the whole prefix.
constexpr std::size_t kPrefixWords = 5;  // 40 bytes: a name of 20 Cyrillic letters
constexpr std::size_t kPrefixBytes = kPrefixWords * 8;

// Ranges this short are sorted by comparison; the radix passes cost more than they save.
constexpr std::size_t kComparisonSortBelow = 24;

// From this many texts on, the entries are first distributed by the texts' first two bytes,
// so that each part's entries and radix passes stay in the cache.
constexpr std::size_t kSplitFrom = std::size_t{1} << 14;
constexpr std::size_t kSplitParts = std::size_t{1} << 16;

// From this many texts on, the entries are distributed and the parts sorted on up to
// kMostWorkers threads. Below it the work fits the caches of one core, and spreading it over
// others costs more than it saves: what the workers wrote must come back from their caches
// before this thread can use that memory again.
constexpr std::size_t kParallelFrom = std::size_t{1} << 18;
constexpr std::size_t kMostWorkers = 4;

struct Entry {
    std::array<std::uint64_t, kPrefixWords> prefix;
    std::uint32_t length;  // of the text in bytes, at most UINT32_MAX
    Slot slot;
};

// What the radix passes move: one prefix word of an entry, the entry's index, and the text's
// length, so that ties on short texts read no entry. Within a part the entries keep the given
// order, so the index also breaks ties between equal texts.
struct Item {
    std::uint64_t word;
    std::uint32_t entry;
    std::uint32_t length;
};

template <class Word>
std::uint64_t bigEndian(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof word == 8)
            word = __builtin_bswap64(word);
        else if constexpr (sizeof word == 4)
            word = __builtin_bswap32(word);
        else
            word = __builtin_bswap16(word);
    }
    return word;
}

// The eight bytes of `text` from `offset` as a big-endian word, zero-padded. Built from whole
// loads, overlapping where the text ends inside the word, and never from a copy of variable
// length: reading back what such a copy stored stalls on every text.
std::uint64_t wordAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return 0;
    std::size_t count = std::min<std::size_t>(text.size() - offset, 8);
    const char* at = text.data() + offset;
    if (count == 8)
        return bigEndian<std::uint64_t>(at);
    unsigned padding = 8 * static_cast<unsigned>(8 - count);  // bits after the text's end
    if (text.size() >= 8)
        return bigEndian<std::uint64_t>(text.data() + text.size() - 8) << padding;
    if (count >= 4)
        return bigEndian<std::uint32_t>(at) << 32 | bigEndian<std::uint32_t>(at + count - 4)
                                                        << padding;
    if (count >= 2)
        return bigEndian<std::uint16_t>(at) << 48 | bigEndian<std::uint16_t>(at + count - 2)
                                                        << padding;
    return std::uint64_t{static_cast<unsigned char>(*at)} << 56;
}

// Fills `entry` for `text`: the whole words straight, then the one the text ends in.
void fillEntry(Entry& entry, std::string_view text, Slot slot) {
    entry.length = static_cast<std::uint32_t>(text.size());
    entry.slot = slot;
    std::size_t whole = std::min(text.size() / 8, kPrefixWords);
    for (std::size_t w = 0; w < whole; ++w)
        entry.prefix[w] = bigEndian<std::uint64_t>(text.data() + w * 8);
    for (std::size_t w = whole; w < kPrefixWords; ++w)
        entry.prefix[w] = w == whole ? wordAt(text, w * 8) : 0;
}

// The part a text goes to: its first two bytes, zero-padded.
std::size_t partOf(std::string_view text) {
    auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    return byte(0) << 8 | byte(1);
}

// Runs task(0) to task(workers - 1), on threads of their own but the first; a task whose
// thread cannot start runs on this one. Returns when all have ended. The tasks must not throw.
template <class Task>
void runOnWorkers(std::size_t workers, const Task& task) {
    std::vector<std::thread> threads;
    std::size_t started = 1;
    try {
        threads.reserve(workers - 1);
        for (; started < workers; ++started)
            threads.emplace_back(task, started);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t worker = started; worker < workers; ++worker)
        task(worker);
    task(0);
    for (std::thread& thread : threads)
        thread.join();
}

// Sorts the parts one worker takes, with buffers of its own; the entries it reads are shared.
class PartSorter {
public:
    PartSorter(const RecordStore& store, std::size_t field, const Entry* entries,
               std::size_t largestPart)
        : store_(store),
          field_(field),
          entries_(entries),
          items_(largestPart),
          buffer_(largestPart) {}

    // Writes the slots of entries [begin, begin + count), whose texts agree on their first
    // `depth` bytes, in key order to `out`.
    void sort(std::size_t begin, std::size_t count, std::size_t depth, Slot* out) {
        for (std::size_t i = 0; i < count; ++i) {
            const Entry& entry = entries_[begin + i];
            items_[i] = {entry.prefix[0], static_cast<std::uint32_t>(begin + i), entry.length};
        }
        sortRange(items_.data(), count, depth);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = entries_[items_[i].entry].slot;
    }

private:
    // Sorts `count` items, in their given order, whose texts agree on the bytes before
    // `depth`; each item holds its entry's word that holds byte `depth`. A byte a pass, most
    // significant first, so that distinct texts are apart after a few passes.
    void sortRange(Item* items, std::size_t count, std::size_t depth) {
        std::size_t level = depth / 8;
        // Bytes that every item shares need no pass: go to the first that differs. Equal
        // texts, often many copies of one name, so pass word by word without a comparison.
        std::uint64_t differing = 0;
        for (std::size_t i = 0; i < count; ++i)
            differing |= items[i].word ^ items[0].word;
        if (differing == 0)
            return sortTies(items, count, level);
        if (count < kComparisonSortBelow) {
            // The items' own words decide most pairs without reading an entry.
            std::sort(items, items + count, [&](const Item& a, const Item& b) {
                return a.word != b.word ? a.word < b.word : less(a, b, level);
            });
            return;
        }
        depth = level * 8 + static_cast<std::size_t>(std::countl_zero(differing)) / 8;
        unsigned shift = 56 - 8 * static_cast<unsigned>(depth % 8);
        auto digitOf = [shift](const Item& item) { return (item.word >> shift) & 0xFF; };
        std::array<std::uint32_t, 257> starts{};
        std::size_t lowest = 255, highest = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t digit = digitOf(items[i]);
            ++starts[digit + 1];
            lowest = std::min(lowest, digit);
            highest = std::max(highest, digit);
        }
        // Only the digits present are visited: a bucket pass costs what its items cost.
        for (std::size_t digit = lowest; digit <= highest; ++digit)
            starts[digit + 1] += starts[digit];
        std::array<std::uint32_t, 256> next;
        std::copy(starts.begin() + static_cast<std::ptrdiff_t>(lowest),
                  starts.begin() + static_cast<std::ptrdiff_t>(highest) + 1,
                  next.begin() + static_cast<std::ptrdiff_t>(lowest));
        for (std::size_t i = 0; i < count; ++i)
            buffer_[next[digitOf(items[i])]++] = items[i];
        std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count), items);
        for (std::size_t digit = lowest; digit <= highest; ++digit) {
            std::size_t size = starts[digit + 1] - starts[digit];
            if (size > 1)
                sortByte(items + starts[digit], size, depth);
        }
    }

    // Sorts items that agree on the bytes up to and including `depth`.
    void sortByte(Item* items, std::size_t count, std::size_t depth) {
        if (depth % 8 == 7)
            sortTies(items, count, depth / 8);
        else
            sortRange(items, count, depth + 1);
    }

    // Orders items that agree on the words up to and including `level`.
    void sortTies(Item* items, std::size_t count, std::size_t level) {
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
                items[i].word = entries_[items[i].entry].prefix[level + 1];
            sortRange(items, count, (level + 1) * 8);
        } else {
            std::sort(items, items + count,
                      [&](const Item& a, const Item& b) { return less(a, b, kPrefixWords); });
        }
    }

    // The full order of two items whose texts agree on the words before `level`: prefix
    // words, then the text past the prefix or the length, then the given order.
    bool less(const Item& a, const Item& b, std::size_t level) const {
        const Entry& x = entries_[a.entry];
        const Entry& y = entries_[b.entry];
        for (std::size_t w = level; w < kPrefixWords; ++w) {
            if (x.prefix[w] != y.prefix[w])
                return x.prefix[w] < y.prefix[w];
        }
        if (x.length > kPrefixBytes && y.length > kPrefixBytes) {
            int c = text(x.slot).substr(kPrefixBytes).compare(text(y.slot).substr(kPrefixBytes));
            if (c != 0)
                return c < 0;
        } else if (x.length != y.length) {
            // Equal prefixes and one text within its prefix: that one is a prefix of the other.
            return x.length < y.length;
        }
        return a.entry < b.entry;
    }

    std::string_view text(Slot slot) const { return store_.string(slot, field_); }

    const RecordStore& store_;
    std::size_t field_;
    const Entry* entries_;
    std::vector<Item> items_;
    std::vector<Item> buffer_;
};

class KeySorter {
public:
    KeySorter(const RecordStore& store, std::size_t field, std::vector<Slot>& slots)
        : store_(store), field_(field), slots_(slots), entries_(slots.size()) {}

    // Puts the slots in key order, equal keys in their given order.
    void sort() {
        std::size_t count = slots_.size();
        if (count < kSplitFrom) {
            for (std::size_t i = 0; i < count; ++i)
                fillEntry(entries_[i], text(slots_[i]), slots_[i]);
            PartSorter(store_, field_, entries_.data(), count).sort(0, count, 0, slots_.data());
            return;
        }
        std::size_t workers =
            count < kParallelFrom
                ? 1
                : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
        std::vector<std::uint32_t> starts = gatherEntries(workers);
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
        std::vector<PartSorter> sorters;
        sorters.reserve(workers);
        for (std::size_t worker = 0; worker < workers; ++worker)
            sorters.emplace_back(store_, field_, entries_.data(), largest);
        std::atomic<std::size_t> nextPart{0};
        runOnWorkers(workers, [&](std::size_t worker) {
            for (std::size_t p; (p = nextPart.fetch_add(1)) < parts.size();) {
                auto [begin, end] = parts[p];
                sorters[worker].sort(begin, end - begin, 2, slots_.data() + begin);
            }
        });
    }

private:
    // Fills the entries in slot order, distributed stably by their parts, each worker taking
    // an equal share of the slots; returns where each part starts, and the end.
    std::vector<std::uint32_t> gatherEntries(std::size_t workers) {
        std::size_t count = slots_.size();
        auto shareStart = [&](std::size_t worker) { return count * worker / workers; };
        // counts[w][p] is the number of worker w's texts in part p, then where they go.
        std::vector<std::vector<std::uint32_t>> counts(workers,
                                                       std::vector<std::uint32_t>(kSplitParts));
        runOnWorkers(workers, [&](std::size_t worker) {
            std::vector<std::uint32_t>& mine = counts[worker];
            for (std::size_t i = shareStart(worker); i < shareStart(worker + 1); ++i)
                ++mine[partOf(text(slots_[i]))];
        });
        std::vector<std::uint32_t> starts(kSplitParts + 1);
        std::uint32_t next = 0;
        for (std::size_t part = 0; part < kSplitParts; ++part) {
            starts[part] = next;
            for (std::vector<std::uint32_t>& mine : counts)
                next += std::exchange(mine[part], next);
        }
        starts[kSplitParts] = next;
        runOnWorkers(workers, [&](std::size_t worker) {
            std::vector<std::uint32_t>& mine = counts[worker];
            for (std::size_t i = shareStart(worker); i < shareStart(worker + 1); ++i) {
                std::string_view given = text(slots_[i]);
                fillEntry(entries_[mine[partOf(given)]++], given, slots_[i]);
            }
        });
        return starts;
    }

    std::string_view text(Slot slot) const { return store_.string(slot, field_); }

    const RecordStore& store_;
    std::size_t field_;
    std::vector<Slot>& slots_;
    ScratchArray<Entry> entries_;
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
    KeySorter(store, field, slots).sort();
}

}  // namespace table
