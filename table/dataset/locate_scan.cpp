#include "locate_scan.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "store/workers.h"

namespace table {
namespace {

// The slots a scan matched, and the first of them in row order. Each placed match costs a
// climb of the order's tree, each a few misses of the caches; past a share of the rows where
// those climbs would cost more than a walk of the rows, the matches are marked and the rows
// walked to the first marked.
class Matches {
public:
    Matches(const RowOrder& order, std::size_t slotLimit)
        : slotLimit_(slotLimit), mostToPlace_(std::max<std::size_t>(64, order.size() / 256)) {}

    // Out of line: rare in a scan, and kept out of its registers.
    [[gnu::noinline]] void add(Slot slot) {
        if (!marked_.empty()) {
            mark(slot);
            return;
        }
        slots_.push_back(slot);
        if (slots_.size() > mostToPlace_)
            markAll();
    }
    // Takes in the matches of `other`, a scan of other slots.
    void merge(const Matches& other) {
        if (other.marked_.empty()) {
            for (Slot slot : other.slots_)
                add(slot);
            return;
        }
        if (marked_.empty())
            markAll();
        for (std::size_t w = 0; w < marked_.size(); ++w)
            marked_[w] |= other.marked_[w];
    }

    std::size_t firstRow(const RowOrder& order) {
        if (!marked_.empty())
            return order.findIf([&](Slot slot) { return marked(slot); });
        // Matches spread through the order put the first of them within a few times
        // rows / matches of its start: where a walk of that stretch costs less than their
        // climbs, it is walked first. Past the stretch, every match is further on.
        const std::size_t count = std::max<std::size_t>(slots_.size(), 1);
        const std::size_t stretch = kStretchesPerSpacing * order.size() / count;
        if (count > 1 && stretch <= kRowsPerClimb * count) {
            markAll();
            std::size_t walked = 0;
            const std::size_t row =
                order.findIf([&](Slot slot) { return marked(slot) || ++walked == stretch; });
            if (row < order.size() && marked(order.at(row)))
                return row;
        }
        std::size_t first = order.size();
        // Free slots keep their old cells, so a match may be no record of the order.
        for (Slot slot : slots_) {
            if (order.contains(slot))
                first = std::min(first, order.rowOf(slot));
        }
        return first;
    }

private:
    // The rows walked for about the cost of one climb, and the stretch walked, in spacings
    // of evenly spread matches.
    static constexpr std::size_t kRowsPerClimb = 64;
    static constexpr std::size_t kStretchesPerSpacing = 4;

    void mark(Slot slot) { marked_[slot >> 6] |= std::uint64_t{1} << (slot & 63); }
    bool marked(Slot slot) const { return (marked_[slot >> 6] >> (slot & 63) & 1) != 0; }
    void markAll() {
        marked_.assign(slotLimit_ / 64 + 1, 0);
        for (Slot match : slots_)
            mark(match);
    }

    std::size_t slotLimit_;
    std::size_t mostToPlace_;
    std::vector<Slot> slots_;
    std::vector<std::uint64_t> marked_;  // a bit for each slot, once there are many
};

// The scan for a key of two words: with the key's words in registers, an ASCII cell costs
// its tag, its payload and one word of its text, and most are settled on that word.
template <bool kCaseInsensitive>
void scanForTwoWords(const LocateMatcher& matcher, const LocateMatcher::TwoWordKey key,
                     const RecordStore& store, std::size_t field, RecordStore::BlockRange blocks,
                     Matches& matches) {
    auto word = [](const char* bytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return kCaseInsensitive ? toLowerAsciiWord(word) : word;
    };
    store.forEachAsciiTextOfLength(
        field, key.length, matcher.tagScreen(),
        [&](Slot slot, const char* text) {
            if (word(text) == key.head && word(text + key.length - 8) == key.tail)
                matches.add(slot);
        },
        [&](Slot slot, std::string_view text, bool) {
            if (matcher.matchesTextFast(text, false))
                matches.add(slot);
        },
        blocks);
}

// Scans the blocks `blocks` of the column `field` for cells that `matcher` matches.
void scan(const LocateMatcher& matcher, const RecordStore& store, std::size_t field,
          RecordStore::BlockRange blocks, Matches& matches) {
    if (!matcher.matchesOnlyText()) {
        const std::size_t end = std::min(store.slotLimit(), blocks.end * store.blockSlots());
        for (std::size_t slot = blocks.begin * store.blockSlots(); slot < end; ++slot) {
            if (matcher.matches(store, static_cast<Slot>(slot), field))
                matches.add(static_cast<Slot>(slot));
        }
    } else if (const auto key = matcher.twoWordKey()) {
        if (key->caseInsensitive)
            scanForTwoWords<true>(matcher, *key, store, field, blocks, matches);
        else
            scanForTwoWords<false>(matcher, *key, store, field, blocks, matches);
    } else {
        store.forEachTextView(
            field, matcher.tagScreen(),
            [&](Slot slot, std::string_view text, bool ascii) {
                if (matcher.matchesTextFast(text, ascii))
                    matches.add(slot);
            },
            blocks);
    }
}

}  // namespace

std::size_t firstMatchingRow(const LocateMatcher& matcher, const RecordStore& store,
                             const RowOrder& order, std::size_t field) {
    // A large column is split among threads, each reading its share of the blocks: a scan
    // waits on memory, and each core has its own line fill buffers.
    const std::size_t workers = std::min(workersFor(store.slotLimit()), store.blockCount());
    std::vector<Matches> found(std::max<std::size_t>(workers, 1),
                               Matches(order, store.slotLimit()));
    std::vector<std::exception_ptr> errors(found.size());
    runOnWorkers(found.size(), [&](std::size_t worker) {
        try {
            const RecordStore::BlockRange blocks = {
                shareStart(store.blockCount(), worker, found.size()),
                shareStart(store.blockCount(), worker + 1, found.size())};
            scan(matcher, store, field, blocks, found[worker]);
        } catch (...) {
            errors[worker] = std::current_exception();
        }
    });
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    for (std::size_t worker = 1; worker < found.size(); ++worker)
        found.front().merge(found[worker]);
    return found.front().firstRow(order);
}

}  // namespace table
