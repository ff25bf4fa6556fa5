#include "locate_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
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
        // Free slots keep their old cells, so a match may be no record of the order. All are
        // checked first, in a loop whose reads of the order's index of slots overlap, so that
        // each climb after starts from an entry already fetched.
        std::erase_if(slots_, [&](Slot slot) { return !order.contains(slot); });
        for (Slot slot : slots_)
            first = std::min(first, order.rowOf(slot));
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

// The texts a scan meets away from where the texts before them lay: in a table as opened, a
// column's texts lie in the arena in slot order, so a scan reads them as one stream that the
// processor fetches ahead; an edited record's new text lies at the arena's end instead, and
// read where the scan meets it, each costs a wait on memory that nothing overlaps. Those
// are put aside, fetched at once, and compared a batch at a time, so that their waits overlap.
class TextsAside {
public:
    // True when `text` is taken aside: away from the stream, and not the start of a new one.
    bool takes(Slot slot, const char* text, std::size_t length) {
        const auto at = reinterpret_cast<std::uintptr_t>(text);
        if (at - stream_ <= kStreamReach || ++awayInARow_ == kAwayToFollow) {
            stream_ = at;
            awayInARow_ = 0;
            return false;
        }
        __builtin_prefetch(text);
        __builtin_prefetch(text + length - 1);
        aside_[count_++] = {slot, text};
        return true;
    }
    bool full() const { return count_ == aside_.size(); }
    // Calls compare(slot, text) for each text taken aside, and forgets them.
    template <class Compare>
    void compareAll(Compare&& compare) {
        for (std::size_t i = 0; i < count_; ++i)
            compare(aside_[i].slot, aside_[i].text);
        count_ = 0;
    }

private:
    // A text this far past the last one in the stream is still in it: the other fields' texts
    // of the records between lie there too.
    static constexpr std::uintptr_t kStreamReach = 4096;
    // Texts met away from the stream one after the other: a new stream, such as the next
    // region of the arena, which the scan then follows.
    static constexpr unsigned kAwayToFollow = 4;

    struct Aside {
        Slot slot;
        const char* text;
    };
    std::array<Aside, 16> aside_;
    std::size_t count_ = 0;
    std::uintptr_t stream_ = 0;
    unsigned awayInARow_ = kAwayToFollow - 1;  // so that the first text starts the stream
};

// The scan for a key of two words: with the key's words in registers, an ASCII cell costs
// its tag, its payload and one word of its text, and most are settled on that word.
template <bool kCaseInsensitive>
std::size_t scanForTwoWords(const LocateMatcher& matcher, const LocateMatcher::TwoWordKey key,
                            const RecordStore& store, std::size_t field,
                            RecordStore::BlockRange blocks, Matches& matches) {
    auto word = [](const char* bytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return kCaseInsensitive ? toLowerAsciiWord(word) : word;
    };
    auto compare = [&](Slot slot, const char* text) {
        if (word(text) == key.head && word(text + key.length - 8) == key.tail)
            matches.add(slot);
    };
    TextsAside aside;
    std::size_t looked = 0;
    store.forEachAsciiTextOfLength(
        field, key.length, matcher.tagScreen(),
        [&](Slot slot, const char* text) {
            ++looked;
            if (!aside.takes(slot, text, key.length))
                compare(slot, text);
            else if (aside.full())
                aside.compareAll(compare);
        },
        [&](Slot slot, std::string_view text, bool) {
            ++looked;
            if (matcher.matchesTextFast(text, false))
                matches.add(slot);
        },
        blocks);
    aside.compareAll(compare);
    return looked;
}

// Scans the blocks `blocks` of the column `field` for cells that `matcher` matches. Returns
// the number of cells their tags did not settle.
std::size_t scan(const LocateMatcher& matcher, const RecordStore& store, std::size_t field,
                 RecordStore::BlockRange blocks, Matches& matches) {
    if (!matcher.matchesOnlyText()) {
        const std::size_t begin = blocks.begin * store.blockSlots();
        const std::size_t end = std::min(store.slotLimit(), blocks.end * store.blockSlots());
        for (std::size_t slot = begin; slot < end; ++slot) {
            if (matcher.matches(store, static_cast<Slot>(slot), field))
                matches.add(static_cast<Slot>(slot));
        }
        return end > begin ? end - begin : 0;
    }
    if (const auto key = matcher.twoWordKey()) {
        return key->caseInsensitive
                   ? scanForTwoWords<true>(matcher, *key, store, field, blocks, matches)
                   : scanForTwoWords<false>(matcher, *key, store, field, blocks, matches);
    }
    std::size_t looked = 0;
    store.forEachTextView(
        field, matcher.tagScreen(),
        [&](Slot slot, std::string_view text, bool ascii) {
            ++looked;
            if (matcher.matchesTextFast(text, ascii))
                matches.add(slot);
        },
        blocks);
    return looked;
}

// The slots scanned on the caller's thread before the scan decides whether the rest is
// worth the workers.
constexpr std::size_t kSampledSlots = std::size_t{1} << 13;
// The rest is split over the workers where more than one cell in this many needs more than
// its tag. A scan that reads the tags alone reads a ninth of the column, too little for
// more threads to fetch faster than they cost to start and to bring back.
constexpr std::size_t kCellsPerLookForWorkers = 64;
// The slots a worker scans at a time: enough that taking them costs nothing beside reading
// them, few enough that the workers end together.
constexpr std::size_t kStretchSlots = std::size_t{1} << 14;

}  // namespace

std::size_t firstMatchingRow(const LocateMatcher& matcher, const RecordStore& store,
                             const RowOrder& order, std::size_t field) {
    Matches found(order, store.slotLimit());
    const std::size_t sampledBlocks =
        std::min(store.blockCount(), (kSampledSlots + store.blockSlots() - 1) / store.blockSlots());
    const std::size_t looked = scan(matcher, store, field, {0, sampledBlocks}, found);
    const std::size_t sampled = std::min(store.slotLimit(), sampledBlocks * store.blockSlots());
    const RecordStore::BlockRange rest = {sampledBlocks, store.blockCount()};
    const std::size_t restBlocks = rest.end - rest.begin;
    // A large column whose cells need their payloads and texts is split among threads, each
    // reading its share of the blocks: such a scan waits on memory, and each core has its
    // own line fill buffers.
    const std::size_t workers = looked * kCellsPerLookForWorkers > sampled
                                    ? std::min(workersFor(store.slotLimit()), restBlocks)
                                    : 1;
    if (workers <= 1) {
        scan(matcher, store, field, rest, found);
        return found.firstRow(order);
    }
    // The rest is taken a stretch at a time, so that a worker held up (by another process on
    // its core, or a thread started late) leaves its share of the blocks to the others.
    const std::size_t stretchBlocks = std::max<std::size_t>(1, kStretchSlots / store.blockSlots());
    std::atomic<std::size_t> nextStretch{0};
    std::vector<Matches> shares(workers, Matches(order, store.slotLimit()));
    runOnWorkers(workers, [&](std::size_t worker) {
        for (;;) {
            const std::size_t begin =
                rest.begin + nextStretch.fetch_add(1, std::memory_order_relaxed) * stretchBlocks;
            if (begin >= rest.end)
                return;
            scan(matcher, store, field, {begin, std::min(rest.end, begin + stretchBlocks)},
                 shares[worker]);
        }
    });
    for (const Matches& share : shares)
        found.merge(share);
    return found.firstRow(order);
}

}  // namespace table
