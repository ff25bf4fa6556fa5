#include "store/key_sort.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "scratch_array.h"
#include "store/workers.h"
#include "text_words.h"

namespace table {
namespace {

// From this many texts on, they are first distributed by their summaries' first two bytes,
// so that each part is sorted where it stays in the cache, and the parts on the workers.
constexpr std::size_t kSplitFrom = std::size_t{1} << 14;
constexpr std::size_t kSplitParts = std::size_t{1} << 16;

// The texts a worker tells apart by their bytes. Past this many distinct ones in its share
// of the rows (or in all of them, when the workers' lists are joined), each further text is
// an identity of its own.
constexpr std::size_t kMostIdentifiedTexts = std::size_t{1} << 14;

// The most identities of all workers that are joined into one list: more are names that
// repeat little, and joining them would cost more than it saves.
constexpr std::size_t kMostJoinedIdentities = kMostIdentifiedTexts * 8;

// The characters a key's summary weighs (value_order.h).
constexpr std::size_t kSummarised = 16;

// Texts told apart by their bytes: an open-addressed table of a text's hash, its identity
// and a row that holds it, which stops taking texts when it is half full.
class TextTable {
public:
    TextTable() : entries_(kSize) {}

    // The identity of `given` if the table has it; else `identity`, which the table then
    // takes for it (while it has room), with `row` to read it from by textOf(row).
    template <class TextOf>
    std::uint32_t find(std::string_view given, std::uint32_t identity, std::size_t row,
                       TextOf&& textOf) {
        std::uint64_t hash = hashOf(given);
        for (std::size_t at = hash & (kSize - 1);; at = (at + 1) & (kSize - 1)) {
            Entry& entry = entries_[at];
            if (entry.row == kEmpty) {
                if (used_ < kSize / 2) {
                    entry = {hash, identity, static_cast<std::uint32_t>(row)};
                    ++used_;
                }
                return identity;
            }
            if (entry.hash == hash && textOf(entry.row) == given)
                return entry.identity;
        }
    }

private:
    static constexpr std::size_t kSize = kMostIdentifiedTexts * 2;
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Entry {
        std::uint64_t hash = 0;
        std::uint32_t identity = 0;
        std::uint32_t row = kEmpty;
    };

    // Eight bytes at a time, each word multiplied in, then mixed so that the low bits spread.
    static std::uint64_t hashOf(std::string_view text) {
        std::uint64_t hash = text.size() * 0x9E3779B97F4A7C15;
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8)
            hash = (hash ^ bigEndianAt(text.data() + at)) * 0xBF58476D1CE4E5B9;
        std::uint64_t tail = 0;
        for (; at < text.size(); ++at)
            tail = tail << 8 | static_cast<unsigned char>(text[at]);
        hash = (hash ^ tail) * 0x94D049BB133111EB;
        return hash ^ (hash >> 31);
    }

    std::vector<Entry> entries_;
    std::size_t used_ = 0;
};

// One identity in the sort: a summarised key and the first row that holds it.
struct Identity {
    KeyPrefix key;        // its summary, or while ties are settled, that of characters further on
    std::uint32_t index;  // its first row, in the order the rows came
};

// Orders rows by one field. Names repeat: a million rows hold a few thousand names. So the
// rows' texts are first told apart by their bytes, in memory order, each distinct text an
// identity; the identities are sorted, by their summaries and, where these tie, by the
// texts themselves; and the rows then follow their identities' ranks in one counting pass,
// which keeps rows of equal keys in the order they came. Reading every copy of a name
// where a sort of the rows would put it misses the cache on each.
class KeyOrderer {
public:
    KeyOrderer(const RecordStore& store, std::size_t field, KeyOrder keys, RowOrder& order)
        : store_(store),
          field_(field),
          keys_(keys),
          order_(order),
          slots_(order.toVector()),
          summaries_(slots_.size()),
          summarised_(slots_.size()) {}

    void run() {
        if (summariseAndCheck()) {
            if (allSummarised_)
                order_.setFences({summaries_.data(), slots_.size()});
            else
                order_.dropFences();
            return;
        }
        std::vector<Slot> sorted(slots_.size());
        ScratchArray<KeyPrefix> sortedKeys(slots_.size());
        std::size_t summarised = sortSummarised(sorted.data(), sortedKeys.data());
        if (summarised == slots_.size()) {
            order_.assign(sorted, {sortedKeys.data(), sorted.size()});
            return;
        }
        sortOthers(sorted, summarised);
        order_.assign(sorted);
    }

private:
    int compare(std::size_t a, std::size_t b) const {
        return compareSlots(store_, slots_[a], slots_[b], field_, keys_);
    }

    // True when the keys at a and b (a before b) are in order, by their summaries where
    // both have one and these differ.
    bool inOrder(std::size_t a, std::size_t b) const {
        if (summarised_[a] && summarised_[b]) {
            if (summaries_[a] < summaries_[b])
                return true;
            if (summaries_[b] < summaries_[a])
                return false;
        }
        return compare(a, b) <= 0;
    }

    // Summarises every key and returns true when the keys come in order. A large table is
    // summarised and checked in parts, on threads of their own, and then at the parts' borders.
    bool summariseAndCheck() {
        const std::size_t count = slots_.size();
        const std::size_t workers = workersFor(count);
        std::vector<char> sorted(workers, 1), all(workers, 1);
        runOnWorkers(workers, [&](std::size_t worker) {
            const std::size_t begin = shareStart(count, worker, workers);
            const std::size_t end = shareStart(count, worker + 1, workers);
            // Kept here until the end: flags of neighbouring workers share a cache line.
            bool inOrderHere = true, allHere = true;
            for (std::size_t i = begin; i < end; ++i) {
                std::optional<KeyPrefix> summary = keyPrefix(store_, slots_[i], field_, keys_);
                summarised_[i] = summary.has_value();
                summaries_[i] = summary.value_or(KeyPrefix{});
                allHere = allHere && summary.has_value();
                inOrderHere = inOrderHere && (i == begin || inOrder(i - 1, i));
            }
            sorted[worker] = inOrderHere;
            all[worker] = allHere;
        });
        bool inOrderThroughout = true;
        allSummarised_ = true;
        for (std::size_t worker = 0; worker < workers; ++worker) {
            const std::size_t begin = shareStart(count, worker, workers);
            allSummarised_ = allSummarised_ && all[worker];
            inOrderThroughout = inOrderThroughout && sorted[worker] &&
                                (begin == 0 || begin == count || inOrder(begin - 1, begin));
        }
        return inOrderThroughout;
    }

    // Writes the slots of the summarised keys in key order, and their summaries, to `slots`
    // and `keys`; returns how many there are.
    std::size_t sortSummarised(Slot* slots, KeyPrefix* keys) {
        const std::size_t workers = workersFor(slots_.size());
        std::vector<std::uint32_t> identityOf(slots_.size());
        std::vector<Identity> identities = identify(workers, identityOf);
        sortIdentities(identities);
        // The rank of each identity: identities of equal keys share one.
        std::vector<std::uint32_t> rankOf(identities.size());
        std::size_t ranks = identities.empty() ? 0 : 1;
        for (std::size_t r = 0; r < identities.size(); ++r) {
            std::uint32_t index = identities[r].index;
            if (r > 0) {
                std::uint32_t before = identities[r - 1].index;
                if (summaries_[before] != summaries_[index] || compare(before, index) != 0)
                    ++ranks;
            }
            rankOf[identityOf[index]] = static_cast<std::uint32_t>(ranks - 1);
        }
        // Rows by the ranks of their identities, in the order they came within a rank: each
        // worker counts the rows of its share per rank, and then puts them in their places.
        std::vector<std::vector<std::uint32_t>> next(workers, std::vector<std::uint32_t>(ranks));
        runOnWorkers(workers, [&](std::size_t worker) {
            forShare(worker, workers,
                     [&](std::size_t i) { ++next[worker][rankOf[identityOf[i]]]; });
        });
        std::uint32_t count = 0;
        for (std::size_t rank = 0; rank < ranks; ++rank) {
            for (std::vector<std::uint32_t>& mine : next)
                count += std::exchange(mine[rank], count);
        }
        runOnWorkers(workers, [&](std::size_t worker) {
            forShare(worker, workers, [&](std::size_t i) {
                std::uint32_t at = next[worker][rankOf[identityOf[i]]]++;
                slots[at] = slots_[i];
                keys[at] = summaries_[i];
            });
        });
        return count;
    }

    // Calls f(i) for each summarised row i of the share of `worker`, in order.
    template <class F>
    void forShare(std::size_t worker, std::size_t workers, F&& f) const {
        for (std::size_t i = shareStart(slots_.size(), worker, workers),
                         end = shareStart(slots_.size(), worker + 1, workers);
             i < end; ++i) {
            if (summarised_[i])
                f(i);
        }
    }

    // Gives each summarised row the number of its identity, sets identityOf[i] to it for
    // each such row i, and returns the identities, numbered by their place in the list, each
    // with its first row. Each worker tells apart the texts of its share of the rows, which
    // it reads in memory order, and their lists are then joined, a text in several shares
    // one identity. A value that is not a text is an identity of its own.
    std::vector<Identity> identify(std::size_t workers, std::vector<std::uint32_t>& identityOf) {
        std::vector<std::vector<Identity>> found(workers);
        runOnWorkers(workers, [&](std::size_t worker) {
            std::vector<Identity>& mine = found[worker];
            TextTable known;
            forShare(worker, workers, [&](std::size_t i) {
                auto identity = static_cast<std::uint32_t>(mine.size());
                if (isText(i)) {
                    std::uint32_t first = known.find(text(i), identity, i,
                                                     [&](std::uint32_t row) { return text(row); });
                    if (first != identity) {
                        identityOf[i] = first;
                        return;
                    }
                }
                identityOf[i] = identity;
                mine.push_back({summaries_[i], static_cast<std::uint32_t>(i)});
            });
        });
        std::vector<Identity> identities;
        std::vector<std::vector<std::uint32_t>> joined(workers);
        // Lists too long to join are names that repeat little: each stays as it is.
        std::size_t total = 0;
        for (const std::vector<Identity>& mine : found)
            total += mine.size();
        const bool join = total <= kMostJoinedIdentities;
        TextTable all;
        for (std::size_t worker = 0; worker < workers; ++worker) {
            for (const Identity& identity : found[worker]) {
                auto next = static_cast<std::uint32_t>(identities.size());
                std::uint32_t first = next;
                if (join && isText(identity.index)) {
                    first = all.find(text(identity.index), next, identity.index,
                                     [&](std::uint32_t row) { return text(row); });
                }
                joined[worker].push_back(first);
                if (first == next)
                    identities.push_back(identity);
            }
        }
        runOnWorkers(workers, [&](std::size_t worker) {
            forShare(worker, workers,
                     [&](std::size_t i) { identityOf[i] = joined[worker][identityOf[i]]; });
        });
        return identities;
    }

    // Puts identities in key order, those of equal keys in the order of their rows.
    void sortIdentities(std::vector<Identity>& identities) {
        const std::size_t count = identities.size();
        std::vector<std::pair<std::size_t, std::size_t>> parts;  // begin, end
        if (count < kSplitFrom) {
            parts.emplace_back(0, count);
        } else {
            distribute(identities, parts);
        }
        std::atomic<std::size_t> nextPart{0};
        runOnWorkers(workersFor(count), [&](std::size_t) {
            for (std::size_t p; (p = nextPart.fetch_add(1)) < parts.size();)
                sortPart(identities.data() + parts[p].first, parts[p].second - parts[p].first);
        });
    }

    // Distributes `identities` by their summaries' first two bytes, keeping their order
    // within a part, and lists the parts that are not empty.
    static void distribute(std::vector<Identity>& identities,
                           std::vector<std::pair<std::size_t, std::size_t>>& parts) {
        auto partOf = [](const Identity& identity) {
            return static_cast<std::size_t>(identity.key.high >> 48);
        };
        std::vector<std::uint32_t> starts(kSplitParts + 1, 0);
        for (const Identity& identity : identities)
            ++starts[partOf(identity) + 1];
        for (std::size_t part = 0; part < kSplitParts; ++part) {
            if (starts[part + 1] > 0)
                parts.emplace_back(starts[part], starts[part] + starts[part + 1]);
            starts[part + 1] += starts[part];
        }
        std::vector<Identity> parted(identities.size());
        for (const Identity& identity : identities)
            parted[starts[partOf(identity)]++] = identity;
        identities.swap(parted);
    }

    // Sorts a part by summary, and each run of equal summaries by the keys themselves.
    void sortPart(Identity* identities, std::size_t count) {
        std::sort(identities, identities + count, before);
        for (std::size_t run = 0, end; run < count; run = end) {
            bool texts = isText(identities[run].index);
            for (end = run + 1; end < count && identities[end].key == identities[run].key; ++end)
                texts = texts && isText(identities[end].index);
            if (end - run < 2)
                continue;
            if (texts) {
                orderTexts(identities + run, end - run, kSummarised);
            } else {
                // Nulls and numbers, which share one summary with the empty text.
                stableSortByComparing(identities + run, end - run);
            }
        }
    }

    // Puts texts in key order, equal ones in the order of their rows, whose first `depth`
    // characters weigh alike: by the summary of the characters after those, and where that
    // ties too, deeper, until the texts' letters are all weighed; then by comparing them.
    void orderTexts(Identity* identities, std::size_t count, std::size_t depth) {
        for (std::size_t i = 0; i < count; ++i) {
            unsigned char bytes[sizeof(KeyPrefix)];
            keys_.collation->summarise(text(identities[i].index), bytes, sizeof bytes, depth);
            identities[i].key = prefixOfRanks(bytes, keys_.descending);
        }
        std::sort(identities, identities + count, before);
        for (std::size_t run = 0, end; run < count; run = end) {
            for (end = run + 1; end < count && identities[end].key == identities[run].key;)
                ++end;
            if (end - run < 2)
                continue;
            // A last rank of 0 (complemented, 0xFF) says the run's texts all ended within.
            auto last = static_cast<unsigned>(identities[run].key.low & 0xFF);
            if (last != 0 && last != 0xFF)
                orderTexts(identities + run, end - run, depth + sizeof(KeyPrefix));
            else
                stableSortByComparing(identities + run, end - run);
        }
    }

    // Sorts by the keys themselves, those of equal keys in the order they are given.
    void stableSortByComparing(Identity* identities, std::size_t count) {
        std::stable_sort(identities, identities + count, [&](const Identity& a, const Identity& b) {
            return compare(a.index, b.index) < 0;
        });
    }

    // By summary, and identities of equal summaries by their first rows.
    static bool before(const Identity& a, const Identity& b) {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    }

    bool isText(std::size_t index) const {
        return store_.kind(slots_[index], field_) == VarType::String;
    }
    // REQUIRES: isText(index).
    std::string_view text(std::size_t index) const { return store_.string(slots_[index], field_); }

    // Sorts the keys without a summary by comparing them, and merges them with the first
    // `summarised` of `sorted`, which are in order already.
    void sortOthers(std::vector<Slot>& sorted, std::size_t summarised) {
        std::vector<std::uint32_t> others, merged;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!summarised_[i])
                others.push_back(static_cast<std::uint32_t>(i));
        }
        auto precedes = [&](std::uint32_t a, std::uint32_t b) {
            int c = compare(a, b);
            return c < 0 || (c == 0 && a < b);
        };
        std::stable_sort(others.begin(), others.end(), precedes);
        // The summarised keys as positions in the given order, to merge by.
        std::vector<std::uint32_t> indexOf(store_.slotLimit());
        for (std::size_t i = 0; i < slots_.size(); ++i)
            indexOf[slots_[i]] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> first(summarised);
        for (std::size_t i = 0; i < summarised; ++i)
            first[i] = indexOf[sorted[i]];
        merged.resize(slots_.size());
        std::merge(first.begin(), first.end(), others.begin(), others.end(), merged.begin(),
                   precedes);
        for (std::size_t i = 0; i < merged.size(); ++i)
            sorted[i] = slots_[merged[i]];
    }

    const RecordStore& store_;
    std::size_t field_;
    KeyOrder keys_;
    RowOrder& order_;
    std::vector<Slot> slots_;  // in the order they came
    // Left unset until the summaries are written: a million of them are not cleared first.
    ScratchArray<KeyPrefix> summaries_;
    std::vector<char> summarised_;
    bool allSummarised_ = true;
};

}  // namespace

void orderByKey(const RecordStore& store, std::size_t field, KeyOrder keys, RowOrder& order) {
    KeyOrderer(store, field, keys, order).run();
}

}  // namespace table
