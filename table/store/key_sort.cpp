#include "store/key_sort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "store/workers.h"
#include "text_words.h"

namespace table {
namespace {

// From this many texts on, they are first distributed by their summaries' first two bytes,
// so that each part is sorted where it stays in the cache, and the parts on the workers.
constexpr std::size_t kSplitFrom = std::size_t{1} << 14;
constexpr std::size_t kSplitParts = std::size_t{1} << 16;

// The most distinct keys a worker tells apart in its share of the rows (or that are told
// apart in all of them, when the workers' lists are joined): past these, names repeat
// little, and each further row whose summary is new is a key of its own.
constexpr std::size_t kMostIdentifiedKeys = std::size_t{1} << 16;

// The most keys of one summary that are told apart by comparing: a further one is a key of
// its own rather than a longer walk for every row of that summary.
constexpr std::size_t kMostKeysPerSummary = 8;

// The characters a key's summary weighs (value_order.h).
constexpr std::size_t kSummarised = 16;

// The distinct keys of a list of rows, told apart first by their summaries, which the
// rows' keys were summarised to already and which are read in order, and then, among the
// few keys of one summary (the cases of one name), by the keys themselves: an
// open-addressed table from a summary to the first of its keys, which chain on.
class KeyTable {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    KeyTable() : entries_(kFirstSize) {}

    // The first key of `summary`, kNone if it has none; the table takes `key` as that
    // first one then, while it has room.
    std::uint32_t firstOf(const KeyPrefix& summary, std::uint32_t key) {
        for (std::size_t at = slotOf(summary);; at = (at + 1) & (entries_.size() - 1)) {
            Entry& entry = entries_[at];
            if (entry.first == kNone) {
                if (used_ < kMostIdentifiedKeys) {
                    entry = {summary, key};
                    if (++used_ * 2 > entries_.size())
                        grow();
                }
                return kNone;
            }
            if (entry.summary == summary)
                return entry.first;
        }
    }

private:
    static constexpr std::size_t kFirstSize = 1024;
    struct Entry {
        KeyPrefix summary{};
        std::uint32_t first = kNone;
    };

    // Multiplied through, so that every bit of the summary reaches the top bits taken: most
    // of a short name's letters stand in the high bytes of its first word.
    std::size_t slotOf(const KeyPrefix& summary) const {
        std::uint64_t hash =
            (summary.high ^ (summary.low * 0x9E3779B97F4A7C15)) * 0xBF58476D1CE4E5B9;
        return static_cast<std::size_t>(hash >> shift_);
    }

    [[gnu::noinline]] void grow() {
        std::vector<Entry> old(entries_.size() * 2);
        old.swap(entries_);
        --shift_;
        for (const Entry& entry : old) {
            if (entry.first == kNone)
                continue;
            std::size_t at = slotOf(entry.summary);
            while (entries_[at].first != kNone)
                at = (at + 1) & (entries_.size() - 1);
            entries_[at] = entry;
        }
    }

    std::vector<Entry> entries_;
    unsigned shift_ = 64 - std::countr_zero(kFirstSize);  // leaves the bits of a slot
    std::size_t used_ = 0;
};

// One identity in the sort: a summarised key and the first row that holds it.
struct Identity {
    KeyPrefix key;         // its summary, or while ties are settled, that of characters further on
    std::uint32_t index;   // its first row, in the order the rows came
    std::uint32_t number;  // its place in the list of identities before they were sorted
};

// Orders rows by one field. Names repeat: a million rows hold a few thousand names. So the
// rows' keys are first told apart, in memory order, by the summaries already made for the
// check and then by their bytes, each distinct key an identity; the identities are sorted,
// by their summaries and, where these tie, by the texts themselves; and the rows then
// follow their identities' ranks in one counting pass, which keeps rows of equal keys in
// the order they came, and the order takes each rank's summary once for its run of rows.
// Reading every copy of a name where a sort of the rows would put it misses the cache on each.
class KeyOrderer {
public:
    KeyOrderer(const RecordStore& store, std::size_t field, KeyOrder keys, RowOrder& order)
        : store_(store),
          field_(field),
          keys_(keys),
          order_(order),
          slots_(order.toVector()),
          summaries_(std::make_unique_for_overwrite<KeyPrefix[]>(slots_.size())),
          summarised_(slots_.size()) {}

    void run() {
        if (summariseAndCheck()) {
            if (allSummarised_)
                order_.setFences({summaries_.get(), slots_.size()});
            else
                order_.dropFences();
            return;
        }
        std::vector<Slot> sorted(slots_.size());
        KeyRuns runs;
        std::size_t summarised = sortSummarised(sorted.data(), runs);
        if (summarised == slots_.size()) {
            order_.assign(sorted, runs.starts, runs.keys);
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

    // A key's text, if it is one.
    struct KeyText {
        std::string_view text;
        bool isText;
    };

    // The distinct keys of one worker's share of the rows, numbered in the order their
    // first rows came.
    struct ShareKeys {
        std::vector<std::uint32_t> firstRow;
        std::vector<KeyText> firstText;            // that of its first row, read once
        std::vector<std::uint32_t> rows;           // how many rows hold it
        std::vector<std::uint32_t> nextOfSummary;  // the share's next key of its summary
    };

    // Sorted rows as runs of equal keys: rows starts[r] to starts[r + 1] - 1 hold one key,
    // whose summary is keys[r].
    struct KeyRuns {
        std::vector<std::uint32_t> starts;
        std::vector<KeyPrefix> keys;
    };

    // Writes the slots of the summarised keys in key order to `slots`, and their runs of
    // equal keys to `runs`; returns how many there are.
    std::size_t sortSummarised(Slot* slots, KeyRuns& runs) {
        const std::size_t workers = workersFor(slots_.size());
        // A summarised row's key in its share, written for each before it is read.
        auto keyOf = std::make_unique_for_overwrite<std::uint32_t[]>(slots_.size());
        std::vector<ShareKeys> shares(workers);
        runOnWorkers(workers, [&](std::size_t worker) {
            tellApart(worker, workers, keyOf.get(), shares[worker]);
        });
        std::vector<std::vector<std::uint32_t>> identityOfKey(workers);
        std::vector<Identity> identities = join(shares, identityOfKey);
        sortIdentities(identities);
        // The rank of each identity (identities of equal keys share one), and each rank's
        // summary and rows in each share.
        std::vector<std::uint32_t> rankOf(identities.size());
        std::vector<KeyPrefix>& summaryOfRank = runs.keys;
        for (std::size_t r = 0; r < identities.size(); ++r) {
            std::uint32_t index = identities[r].index;
            if (r == 0 || summaries_[identities[r - 1].index] != summaries_[index] ||
                compare(identities[r - 1].index, index) != 0)
                summaryOfRank.push_back(summaries_[index]);
            rankOf[identities[r].number] = static_cast<std::uint32_t>(summaryOfRank.size() - 1);
        }
        const std::size_t ranks = summaryOfRank.size();
        std::vector<std::vector<std::uint32_t>> next(workers, std::vector<std::uint32_t>(ranks));
        std::vector<std::vector<std::uint32_t>> rankOfKey(workers);
        for (std::size_t worker = 0; worker < workers; ++worker) {
            const ShareKeys& share = shares[worker];
            rankOfKey[worker].resize(share.rows.size());
            for (std::size_t key = 0; key < share.rows.size(); ++key) {
                std::uint32_t rank = rankOf[identityOfKey[worker][key]];
                rankOfKey[worker][key] = rank;
                next[worker][rank] += share.rows[key];
            }
        }
        // Rows by their ranks, in the order they came within a rank.
        runs.starts.resize(ranks + 1);
        std::uint32_t count = 0;
        for (std::size_t rank = 0; rank < ranks; ++rank) {
            runs.starts[rank] = count;
            for (std::vector<std::uint32_t>& mine : next)
                count += std::exchange(mine[rank], count);
        }
        runs.starts[ranks] = count;
        runOnWorkers(workers, [&](std::size_t worker) {
            std::vector<std::uint32_t>& at = next[worker];
            const std::vector<std::uint32_t>& rankOfMine = rankOfKey[worker];
            forShare(worker, workers,
                     [&](std::size_t i) { slots[at[rankOfMine[keyOf[i]]]++] = slots_[i]; });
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

    // Tells apart the keys of the summarised rows of the share of `worker`, which it reads
    // in the order they came, into `mine`, and sets keyOf[i] to the key of each such row i.
    void tellApart(std::size_t worker, std::size_t workers, std::uint32_t* keyOf,
                   ShareKeys& mine) const {
        KeyTable table;
        forShare(worker, workers, [&](std::size_t i) {
            auto added = static_cast<std::uint32_t>(mine.rows.size());
            const KeyText here = keyText(i);
            std::uint32_t last;
            std::uint32_t key = findInChain(
                table.firstOf(summaries_[i], added), mine.nextOfSummary,
                [&](std::uint32_t other) {
                    return sameKey(i, here, mine.firstRow[other], mine.firstText[other]);
                },
                last);
            if (key != KeyTable::kNone) {
                ++mine.rows[key];
                keyOf[i] = key;
                return;
            }
            if (last != KeyTable::kNone)
                mine.nextOfSummary[last] = added;
            mine.firstRow.push_back(static_cast<std::uint32_t>(i));
            mine.firstText.push_back(here);
            mine.rows.push_back(1);
            mine.nextOfSummary.push_back(KeyTable::kNone);
            keyOf[i] = added;
        });
    }

    // The identities of the shares' keys, numbered by their place in the list, each with
    // its first row; sets identityOfKey[worker][key] to that of each key of each share. A
    // key in several shares is one identity, unless the shares hold so many keys that
    // names repeat little, and joining them would cost more than it saves.
    std::vector<Identity> join(const std::vector<ShareKeys>& shares,
                               std::vector<std::vector<std::uint32_t>>& identityOfKey) const {
        std::size_t total = 0;
        for (const ShareKeys& share : shares)
            total += share.rows.size();
        const bool joined = shares.size() > 1 && total <= 2 * kMostIdentifiedKeys;
        std::vector<Identity> identities;
        identities.reserve(total);
        std::vector<std::uint32_t> nextOfSummary;
        std::vector<KeyText> textOfIdentity;
        KeyTable table;
        for (std::size_t worker = 0; worker < shares.size(); ++worker) {
            const ShareKeys& share = shares[worker];
            for (std::size_t key = 0; key < share.firstRow.size(); ++key) {
                const std::uint32_t row = share.firstRow[key];
                const KeyText here = share.firstText[key];
                auto added = static_cast<std::uint32_t>(identities.size());
                std::uint32_t identity = KeyTable::kNone, last = KeyTable::kNone;
                if (joined) {
                    identity = findInChain(
                        table.firstOf(summaries_[row], added), nextOfSummary,
                        [&](std::uint32_t other) {
                            return sameKey(row, here, identities[other].index,
                                           textOfIdentity[other]);
                        },
                        last);
                }
                if (identity == KeyTable::kNone) {
                    if (last != KeyTable::kNone)
                        nextOfSummary[last] = added;
                    identities.push_back({summaries_[row], row, added});
                    textOfIdentity.push_back(here);
                    nextOfSummary.push_back(KeyTable::kNone);
                    identity = added;
                }
                identityOfKey[worker].push_back(identity);
            }
        }
        return identities;
    }

    // The first key of the chain from `first` (next[key] is the one after `key`) for which
    // same(key) holds, or kNone; sets `last` to the chain's last key, after which a new one
    // is linked, or to kNone when the chain is too long to take more.
    template <class Same>
    static std::uint32_t findInChain(std::uint32_t first, const std::vector<std::uint32_t>& next,
                                     Same&& same, std::uint32_t& last) {
        last = KeyTable::kNone;
        std::size_t walked = 0;
        for (std::uint32_t key = first; key != KeyTable::kNone; key = next[key]) {
            if (same(key))
                return key;
            last = ++walked < kMostKeysPerSummary ? key : KeyTable::kNone;
            if (last == KeyTable::kNone)
                break;
        }
        return KeyTable::kNone;
    }

    // The text of the key at `index`, if it is one.
    KeyText keyText(std::size_t index) const {
        bool isText = this->isText(index);
        return {isText ? text(index) : std::string_view(), isText};
    }

    // True when the keys at a and b, whose texts are given, are one key: texts of the same
    // bytes, or other values that compare equal.
    bool sameKey(std::size_t a, const KeyText& textA, std::size_t b, const KeyText& textB) const {
        if (textA.isText != textB.isText)
            return false;
        return textA.isText ? sameBytes(textA.text, textB.text) : compare(a, b) == 0;
    }

    // a == b, for the short texts of names: in words, inline, where a call to memcmp cost a
    // good part of telling keys apart. The last word overlaps the one before it.
    static bool sameBytes(std::string_view a, std::string_view b) {
        const std::size_t size = a.size();
        if (size != b.size())
            return false;
        if (size < 8)
            return a == b;
        std::uint64_t differ = 0;
        for (std::size_t at = 0; at + 8 < size; at += 8)
            differ |= wordAt(a.data() + at) ^ wordAt(b.data() + at);
        return (differ | (wordAt(a.data() + size - 8) ^ wordAt(b.data() + size - 8))) == 0;
    }
    static std::uint64_t wordAt(const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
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
    std::unique_ptr<KeyPrefix[]> summaries_;
    std::vector<char> summarised_;
    bool allSummarised_ = true;
};

}  // namespace

void orderByKey(const RecordStore& store, std::size_t field, KeyOrder keys, RowOrder& order) {
    KeyOrderer(store, field, keys, order).run();
}

}  // namespace table
