#include "locate_scan.h"

#include <algorithm>
#include <vector>

namespace table {
namespace {

// The slots a scan matched, and the first of them in row order. Each placed match costs a
// climb of the order's tree, each a few misses of the caches; past a share of the rows where
// those climbs would cost more than a walk of the rows, the matches are marked and the rows
// walked to the first marked.
class Matches {
public:
    Matches(const RowOrder& order, std::size_t slotLimit)
        : order_(order),
          slotLimit_(slotLimit),
          mostToPlace_(std::max<std::size_t>(64, order.size() / 256)) {}

    // Out of line: rare in a scan, and kept out of its registers.
    [[gnu::noinline]] void add(Slot slot) {
        if (!marked_.empty()) {
            marked_[slot] = true;
            return;
        }
        slots_.push_back(slot);
        if (slots_.size() > mostToPlace_) {
            marked_.assign(slotLimit_, false);
            for (Slot match : slots_)
                marked_[match] = true;
        }
    }

    std::size_t firstRow() {
        if (!marked_.empty())
            return order_.findIf([&](Slot slot) { return marked_[slot]; });
        // Matches spread through the order put the first of them within a few times
        // rows / matches of its start: where a walk of that stretch costs less than their
        // climbs, it is walked first. Past the stretch, every match is further on.
        const std::size_t count = std::max<std::size_t>(slots_.size(), 1);
        const std::size_t stretch = kStretchesPerSpacing * order_.size() / count;
        if (count > 1 && stretch <= kRowsPerClimb * count) {
            marked_.assign(slotLimit_, false);
            for (Slot match : slots_)
                marked_[match] = true;
            std::size_t walked = 0;
            const std::size_t row =
                order_.findIf([&](Slot slot) { return marked_[slot] || ++walked == stretch; });
            if (row < order_.size() && marked_[order_.at(row)])
                return row;
        }
        std::size_t first = order_.size();
        // Free slots keep their old cells, so a match may be no record of the order.
        for (Slot slot : slots_) {
            if (order_.contains(slot))
                first = std::min(first, order_.rowOf(slot));
        }
        return first;
    }

private:
    // The rows walked for about the cost of one climb, and the stretch walked, in spacings
    // of evenly spread matches.
    static constexpr std::size_t kRowsPerClimb = 64;
    static constexpr std::size_t kStretchesPerSpacing = 4;

    const RowOrder& order_;
    std::size_t slotLimit_;
    std::size_t mostToPlace_;
    std::vector<Slot> slots_;
    std::vector<bool> marked_;
};

// The scan for a key of two words: with the key's words in registers, an ASCII cell costs
// its tag, its payload and one word of its text, and most are settled on that word.
template <bool kCaseInsensitive>
void scanForTwoWords(const LocateMatcher& matcher, const LocateMatcher::TwoWordKey key,
                     const RecordStore& store, std::size_t field, Matches& matches) {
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
        });
}

}  // namespace

std::size_t firstMatchingRow(const LocateMatcher& matcher, const RecordStore& store,
                             const RowOrder& order, std::size_t field) {
    Matches matches(order, store.slotLimit());
    if (!matcher.matchesOnlyText()) {
        for (Slot slot = 0; slot < store.slotLimit(); ++slot) {
            if (matcher.matches(store, slot, field))
                matches.add(slot);
        }
    } else if (const auto key = matcher.twoWordKey()) {
        if (key->caseInsensitive)
            scanForTwoWords<true>(matcher, *key, store, field, matches);
        else
            scanForTwoWords<false>(matcher, *key, store, field, matches);
    } else {
        store.forEachTextView(field, matcher.tagScreen(),
                              [&](Slot slot, std::string_view text, bool ascii) {
                                  if (matcher.matchesTextFast(text, ascii))
                                      matches.add(slot);
                              });
    }
    return matches.firstRow();
}

}  // namespace table
