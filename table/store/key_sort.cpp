#include "store/key_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "store/large_buffer.h"
#include "store/workers.h"
#include "text_words.h"

namespace table {
namespace {

// From this many texts on, they are first distributed by their summaries' first two bytes,
// so that each part is sorted where it stays in the cache, and the parts on the workers.
#if defined(CONTACTS_WITHOUT_KEY_SPREADING)
constexpr std::size_t kSplitFrom = SIZE_MAX;  // for the A/B figure alone
#else
constexpr std::size_t kSplitFrom = std::size_t{1} << 14;
#endif
constexpr std::size_t kSplitParts = std::size_t{1} << 16;
// From this many identities on, a part is distributed further by its summaries' next bytes
// before the rest is sorted by comparing.
constexpr std::size_t kDistributeFrom = 64;

// The most distinct keys a worker tells apart in its share of the rows (or that are told
// apart in all of them, when the workers' lists are joined): past these, names repeat
// little, and each further row whose key is new is a key of its own.
constexpr std::size_t kMostIdentifiedKeys = std::size_t{1} << 16;
// The rows of a share after which, when seven in eight of them held a key seen in none
// before, the rest are taken as keys of their own without looking them up.
constexpr std::size_t kDistinctSeenAfter = std::size_t{1} << 14;
// The most keys of all shares that are joined into one list of identities.
constexpr std::size_t kMostJoinedKeys = 2 * kMostIdentifiedKeys;

// The characters a key's summary weighs (value_order.h).
constexpr std::size_t kSummarised = 16;

// A key's text, if it is one.
struct KeyText {
    std::string_view text;  // when isText()
    VarType kind;

    bool isText() const { return kind == VarType::String; }
};

std::uint64_t wordAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// a == b, for the short texts of names: in words, inline, where a call to memcmp cost a
// good part of telling keys apart. The last word overlaps the one before it.
// REQUIRES: a.size() == b.size().
bool sameBytes(const char* a, const char* b, std::size_t size) {
    if (size < 8)
        return size == 0 || std::memcmp(a, b, size) == 0;
    std::uint64_t differ = 0;
    for (std::size_t at = 0; at + 8 < size; at += 8)
        differ |= wordAt(a + at) ^ wordAt(b + at);
    return (differ | (wordAt(a + size - 8) ^ wordAt(b + size - 8))) == 0;
}

// Spreads every bit of `value` over the top bits, which pick a slot.
std::uint64_t mixed(std::uint64_t value) {
    value = (value ^ (value >> 32)) * 0xBF58476D1CE4E5B9;
    return (value ^ (value >> 29)) * 0x94D049BB133111EB;
}

// A hash of a text's bytes, read in words as sameBytes reads them.
std::uint64_t hashOfText(std::string_view text) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::uint64_t hash = size * 0x9E3779B97F4A7C15;
    if (size < 8) {
        std::uint64_t word = 0;
        if (size > 0)
            std::memcpy(&word, data, size);
        return mixed(hash ^ word);
    }
    for (std::size_t at = 0; at + 8 < size; at += 8)
        hash = (hash ^ wordAt(data + at)) * 0x9E3779B97F4A7C15;
    return mixed(hash ^ wordAt(data + size - 8));
}

// The distinct keys of a list of rows, told apart by a hash of each key (of a text's bytes,
// or of a number) and then by the key itself: an open-addressed table from a hash to the
// first key that had it, with a copy of each key's text beside it. Telling a row apart
// then reads the table, compact, and its own text, which is at hand, but no other record.
class KeyTable {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    KeyTable() : entries_(kFirstSize) {}

    // The key of `hash` whose first row holds `here`, kNone if there is none; the table
    // takes newKey() as that one then, while it has room, unless that is kNone. Texts are
    // compared here, other values by sameValue(key).
    template <class SameValue, class NewKey>
    std::uint32_t find(std::uint64_t hash, const KeyText& here, SameValue&& sameValue,
                       NewKey&& newKey) {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        const bool text = here.isText();
        const std::size_t size = here.text.size();
        for (std::size_t at = tag >> shift_;; at = (at + 1) & (entries_.size() - 1)) {
            Entry& entry = entries_[at];
            if (entry.key == kNone) {
                const std::uint32_t key = newKey();
                if (key != kNone)
                    add(entry, tag, here, key);
                return kNone;
            }
            if (entry.tag == tag &&
                (text ? entry.size == size &&
                            sameBytes(texts_.data() + entry.offset, here.text.data(), size)
                      : entry.size == kNotText && sameValue(entry.key)))
                return entry.key;
        }
    }

private:
    static constexpr std::size_t kFirstSize = 1024;
    // The longest text copied, and the most bytes of copies: a key past these is a key of
    // its own.
    static constexpr std::size_t kLongestCopied = 256;
    static constexpr std::size_t kMostCopied = kMostIdentifiedKeys * 64;
    static constexpr std::uint32_t kNotText = UINT32_MAX;  // the size of a key that is not

    struct Entry {
        std::uint32_t tag = 0;  // the hash's high bits, whose first ones are the slot
        std::uint32_t key = kNone;
        std::uint32_t offset = 0;  // of a text key's copy in texts_
        std::uint32_t size = 0;    // of that copy, or kNotText
    };

    void add(Entry& entry, std::uint32_t tag, const KeyText& here, std::uint32_t key) {
        if (used_ >= kMostIdentifiedKeys)
            return;
        const std::size_t size = here.text.size();
        if (here.isText() && (size > kLongestCopied || texts_.size() + size > kMostCopied))
            return;
        entry = {tag, key, static_cast<std::uint32_t>(texts_.size()),
                 here.isText() ? static_cast<std::uint32_t>(size) : kNotText};
        texts_.insert(texts_.end(), here.text.begin(), here.text.end());
        if (++used_ * 2 > entries_.size())
            grow();
    }

    [[gnu::noinline]] void grow() {
        std::vector<Entry> old(entries_.size() * 2);
        old.swap(entries_);
        --shift_;
        for (const Entry& entry : old) {
            if (entry.key == kNone)
                continue;
            std::size_t at = entry.tag >> shift_;
            while (entries_[at].key != kNone)
                at = (at + 1) & (entries_.size() - 1);
            entries_[at] = entry;
        }
    }

    std::vector<Entry> entries_;
    std::vector<char> texts_;
    unsigned shift_ = 32 - std::countr_zero(kFirstSize);  // leaves a tag's bits of its slot
    std::size_t used_ = 0;
};

// An allocator whose resize leaves trivial elements unset, for arrays that are written
// whole, on the workers, right after: a million summaries are not cleared first on one thread.
template <class T>
struct UnsetAllocator : LargeBufferAllocator<T> {
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

// One identity in the sort: a summarised key and the first row that holds it.
struct Identity {
    KeyPrefix key;         // its summary, or while ties are settled, that of characters further on
    std::uint32_t index;   // its first row, in the order the rows came
    std::uint32_t number;  // its place in the list of identities before they were sorted
};
// The number of an identity that is a row's key of its own (ShareKeys::ownFrom): one row,
// its index, and no count to look up.
constexpr std::uint32_t kOwnKey = UINT32_MAX;

// Orders rows by one field. Names repeat: a million rows hold a few thousand names. So the
// rows' keys are first told apart, in memory order, by their bytes (in a share out of
// order, as the check reads them), each distinct key an identity; the identities are sorted,
// by their summaries and, where these tie, by the texts themselves; and the rows then
// follow their identities' ranks in one counting pass, which keeps rows of equal keys in
// the order they came, and the order takes each rank's summary once for its run of rows.
// Reading every copy of a name where a sort of the rows would put it misses the cache on each.
class KeyOrderer {
    // The distinct keys of one worker's share of the rows, numbered in the order their
    // first rows came.
    struct ShareKeys {
        // Each key's summary, its first row and its number in the share.
        LargeVector<Identity> keys;
        // Of the first kMostJoinedKeys keys alone, which is all a share that is joined
        // holds: its hash in the KeyTable and the text of its first row, read once.
        std::vector<KeyText> firstText;
        std::vector<std::uint64_t> hash;
        LargeVector<std::uint32_t> rows;  // how many rows hold it
        std::size_t told = 0;             // rows told apart
        // Whether each row from here on is a key of its own, not looked up: past
        // kMostIdentifiedKeys keys, when more than half the rows told apart had new keys.
        bool ownKeys = false;
        // The summarised rows from ownFrom to the share's end are keys of their own, ownCount
        // of them, each an identity of one row, with no number and no keyOf_ (kOwnKey). Their
        // summaries stay in summaries_, where rows in order keep theirs too: distinct names
        // fill no list of identities, counts and keys besides, a fault on each fresh page.
        std::size_t ownFrom = SIZE_MAX;
        std::size_t ownCount = 0;

        std::size_t keyCount() const { return keys.size() + ownCount; }

        // Room for as many keys as the share has rows, taken only as keys come: growing
        // would copy, touching fresh memory twice over for names that rarely repeat.
        void reserve(std::size_t rowsOfShare) {
            keys.reserve(rowsOfShare);
            rows.reserve(rowsOfShare);
        }
    };

public:
    KeyOrderer(const RecordStore& store, std::size_t field, KeyOrder keys, RowOrder& order)
        : store_(store),
          field_(field),
          keys_(keys),
          order_(order),
          slots_(order.toVector()),
          summaries_(slots_.size()),
          summarised_(slots_.size()),
          workers_(workersFor(slots_.size())),
          shares_(workers_),
          told_(workers_, 0),
          keyOf_(slots_.size()) {}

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

    // Summarises the keys and returns true when they come in order. A large table is
    // summarised and checked in shares, on threads of their own, and then at the shares'
    // borders. A share that finds a key out of order tells its keys apart at once, while
    // each key's text is at hand, and from there on summarises only keys it has not seen.
    bool summariseAndCheck() {
        const std::size_t count = slots_.size();
        std::vector<char> sorted(workers_, 1), all(workers_, 1);
        runOnWorkers(workers_, [&](std::size_t worker) {
            const std::size_t begin = shareStart(count, worker, workers_);
            const std::size_t end = shareStart(count, worker + 1, workers_);
            // Kept here until the end: flags of neighbouring workers share a cache line.
            bool allHere = true;
            std::size_t i = begin;
            for (; i < end; ++i) {
                const KeyText here = keyText(i);
                std::optional<KeyPrefix> summary = summaryOf(here);
                summarised_[i] = summary.has_value();
                summaries_[i] = summary.value_or(KeyPrefix{});
                allHere = allHere && summary.has_value();
                if (i > begin && !inOrder(i - 1, i))
                    break;
            }
            if (i < end) {
                KeyTable table;
                ShareKeys& mine = shares_[worker];
                mine.reserve(end - begin);
                for (std::size_t before = begin; before <= i; ++before) {
                    if (summarised_[before])
                        tellApartSummarised(before, table, mine);
                }
                while (++i < end) {
                    const KeyText here = keyText(i);
                    const bool summarised = tellApartRow(
                        i, here, [&] { return summaryOf(here); }, table, mine);
                    summarised_[i] = summarised;
                    allHere = allHere && summarised;
                }
                told_[worker] = 1;
                sorted[worker] = 0;
            }
            all[worker] = allHere;
        });
        bool inOrderThroughout = true;
        allSummarised_ = true;
        for (std::size_t worker = 0; worker < workers_; ++worker) {
            const std::size_t begin = shareStart(count, worker, workers_);
            allSummarised_ = allSummarised_ && all[worker];
            inOrderThroughout = inOrderThroughout && sorted[worker] &&
                                (begin == 0 || begin == count || inOrder(begin - 1, begin));
        }
        return inOrderThroughout;
    }

    // The summary of a key read already (value_order.h).
    std::optional<KeyPrefix> summaryOf(const KeyText& key) const {
        return keyPrefix(key.kind, key.text, keys_);
    }

    // Sorted rows as runs of equal keys: rows starts[r] to starts[r + 1] - 1 hold one key,
    // whose summary is keys[r]. The summaries are written over summaries_, which the sort
    // has read by then: a fresh array of them would fault in as many pages again.
    struct KeyRuns {
        std::vector<std::uint32_t, UnsetAllocator<std::uint32_t>> starts;
        std::span<const KeyPrefix> keys;
        std::vector<std::uint32_t> mixed;  // runs of several identities, where the sort lists them
    };

    // Writes the slots of the summarised keys in key order to `slots`, and their runs of
    // equal keys to `runs`; returns how many there are.
    std::size_t sortSummarised(Slot* slots, KeyRuns& runs) {
        const std::size_t workers = workers_;
        std::vector<ShareKeys>& shares = shares_;
        runOnWorkers(workers, [&](std::size_t worker) {
            if (!told_[worker])
                tellApart(worker, workers, shares[worker]);
        });
        std::size_t total = 0;
        for (const ShareKeys& share : shares)
            total += share.keyCount();
        const bool ownKeys = std::any_of(shares.begin(), shares.end(),
                                         [](const ShareKeys& share) { return share.ownKeys; });
        if (workers == 1 || total > kMostJoinedKeys || ownKeys)
            return sortUnjoined(slots, runs);
        std::vector<std::vector<std::uint32_t>> identityOfKey(workers);
        std::vector<KeyPrefix> summaryOf;  // of each identity, by its number
        std::vector<Identity> joined = join(shares, identityOfKey, summaryOf);
        std::vector<Identity> identities(joined.size());
        {
            const std::size_t count = joined.size();
            const std::size_t pieces = workersFor(count);
            std::vector<IdentityRange> ranges;
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                const std::size_t begin = shareStart(count, piece, pieces);
                ranges.push_back({joined.data() + begin,
                                  shareStart(count, piece + 1, pieces) - begin,
                                  static_cast<std::uint32_t>(begin)});
            }
            sortParts(identities.data(), layOut(ranges, identities.data(), count),
                      [](std::size_t) {});
        }
        // The rank of each identity (identities of equal keys share one), and each rank's
        // summary and rows in each share.
        std::vector<std::uint32_t> rankOf(identities.size());
        KeyPrefix* summaryOfRank = summaries_.get();
        std::size_t ranks = 0;
        for (std::size_t r = 0; r < identities.size(); ++r) {
            const KeyPrefix& summary = summaryOf[identities[r].number];
            if (r == 0 || summaryOf[identities[r - 1].number] != summary ||
                !sameKey(identities[r - 1].index, identities[r].index))
                summaryOfRank[ranks++] = summary;
            rankOf[identities[r].number] = static_cast<std::uint32_t>(ranks - 1);
        }
        runs.keys = {summaryOfRank, ranks};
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
                     [&](std::size_t i) { slots[at[rankOfMine[keyOf_[i]]]++] = slots_[i]; });
        });
        return count;
    }

    // sortSummarised where each share's keys are identities of their own, as when names
    // repeat little: the identities are laid out share after share, on the workers, each
    // with its count of rows, and after the sort each identity's rows start where the
    // counts before it end, so that no list per rank and share is needed.
    std::size_t sortUnjoined(Slot* slots, KeyRuns& runs) {
        const std::size_t workers = workers_;
        // Where the numbers of each share's keys start, own keys having none.
        std::vector<std::size_t> offset(workers + 1, 0);
        std::size_t total = 0;
        for (std::size_t worker = 0; worker < workers; ++worker) {
            offset[worker + 1] = offset[worker] + shares_[worker].keys.size();
            total += shares_[worker].keyCount();
        }
        LargeArray<Identity> identities(total);
        std::vector<IdentityRange> ranges;
        for (std::size_t worker = 0; worker < workers; ++worker) {
            const ShareKeys& share = shares_[worker];
            ranges.push_back({share.keys.data(), share.keys.size(),
                              static_cast<std::uint32_t>(offset[worker]), share.ownFrom,
                              shareStart(slots_.size(), worker + 1, workers)});
        }
        std::vector<std::pair<std::size_t, std::size_t>> parts =
            layOut(ranges, identities.get(), total);
        // Each numbered identity's count of rows; then, once sorted, where its rows start.
        LargeArray<std::uint32_t> startOf(offset[workers]);
        std::vector<std::size_t> ownFrom(workers);
        runOnWorkers(workers, [&](std::size_t worker) {
            ShareKeys& share = shares_[worker];
            std::copy(share.rows.begin(), share.rows.end(), startOf.get() + offset[worker]);
            ownFrom[worker] = share.ownFrom;
            share = ShareKeys();
        });
        // Each part's rows and ranks, counted while the part is at hand.
        std::vector<PartTally> tallies(parts.size());
        sortParts(identities.get(), parts, [&](std::size_t p) {
            PartTally& tally = tallies[p];
            for (std::size_t r = parts[p].first; r < parts[p].second; ++r) {
                const std::uint32_t number = identities[r].number;
                tally.rows += number == kOwnKey ? 1 : startOf[number];
                tally.ranks += startsRank(identities.get(), parts[p].first, r) ? 1 : 0;
            }
        });
        const std::uint32_t position =
            rankUnjoined(identities.get(), parts, tallies, startOf.get(), slots, runs);
        identities.reset();
        // The rows' places in the order they came first, their slots once all are placed;
        // rankUnjoined placed the keys of their own.
        runOnWorkers(workers, [&](std::size_t worker) {
            std::uint32_t* at = startOf.get() + offset[worker];
            forShare(worker, workers, [&](std::size_t i) {
                if (i < ownFrom[worker])
                    slots[at[keyOf_[i]]++] = static_cast<std::uint32_t>(i);
            });
        });
        // Ranks of several identities, equal keys of different bytes as under a case-blind
        // collation: their rows back in the order they came.
        for (std::uint32_t rank : runs.mixed)
            std::sort(slots + runs.starts[rank], slots + runs.starts[rank + 1]);
        runOnWorkers(workers, [&](std::size_t worker) {
            for (std::size_t k = shareStart(position, worker, workers),
                             end = shareStart(position, worker + 1, workers);
                 k < end; ++k)
                slots[k] = slots_[slots[k]];
        });
        return position;
    }

    // The rows of a sorted part of the identities, and the ranks that start in it.
    struct PartTally {
        std::uint32_t rows = 0;
        std::uint32_t ranks = 0;
    };

    // True when the sorted identity at r, in a part that starts at `begin`, starts a rank.
    // Parts differ in their summaries' first bytes, so that each starts a rank, and its
    // worker reads no identity of another part, which another worker may be sorting.
    bool startsRank(const Identity* identities, std::size_t begin, std::size_t r) const {
        return r == begin || identities[r - 1].key != identities[r].key ||
               !sameKey(identities[r - 1].index, identities[r].index);
    }

    // Gives the sorted identities their ranks, on the workers, each a run of whole parts
    // (with their `tallies`): writes each rank's first place and summary to `runs`, turns
    // each numbered identity's count of rows in `startOf` into its first place, and places
    // the row of each key of its own in `slots`, as its index. Returns the number of rows.
    std::uint32_t rankUnjoined(const Identity* identities,
                               const std::vector<std::pair<std::size_t, std::size_t>>& parts,
                               const std::vector<PartTally>& tallies, std::uint32_t* startOf,
                               Slot* slots, KeyRuns& runs) {
        const std::size_t total = parts.back().second;
        const std::size_t workers = std::min(workersFor(total), parts.size());
        // Each worker's first part: the first to start in its share of the identities.
        std::vector<std::size_t> firstPart(workers + 1, parts.size());
        for (std::size_t worker = 0; worker < workers; ++worker) {
            const std::size_t from = shareStart(total, worker, workers);
            firstPart[worker] = static_cast<std::size_t>(
                std::partition_point(parts.begin(), parts.end(),
                                     [&](const auto& part) { return part.first < from; }) -
                parts.begin());
        }
        std::vector<std::uint32_t> rowsBefore(workers + 1, 0), ranksBefore(workers + 1, 0);
        for (std::size_t worker = 0; worker < workers; ++worker) {
            rowsBefore[worker + 1] = rowsBefore[worker];
            ranksBefore[worker + 1] = ranksBefore[worker];
            for (std::size_t p = firstPart[worker]; p < firstPart[worker + 1]; ++p) {
                rowsBefore[worker + 1] += tallies[p].rows;
                ranksBefore[worker + 1] += tallies[p].ranks;
            }
        }
        const std::uint32_t ranks = ranksBefore[workers];
        runs.starts.resize(ranks + 1);
        KeyPrefix* summaryOfRank = summaries_.get();
        runs.keys = {summaryOfRank, ranks};
        std::vector<std::vector<std::uint32_t>> mixed(workers);
        runOnWorkers(workers, [&](std::size_t worker) {
            std::uint32_t position = rowsBefore[worker];
            std::uint32_t rank = ranksBefore[worker];
            for (std::size_t p = firstPart[worker]; p < firstPart[worker + 1]; ++p) {
                for (std::size_t r = parts[p].first; r < parts[p].second; ++r) {
                    const Identity& identity = identities[r];
                    if (startsRank(identities, parts[p].first, r)) {
                        runs.starts[rank] = position;
                        summaryOfRank[rank] = identity.key;
                        ++rank;
                    } else if (mixed[worker].empty() || mixed[worker].back() != rank - 1) {
                        mixed[worker].push_back(rank - 1);
                    }
                    if (identity.number == kOwnKey)
                        slots[position++] = identity.index;
                    else
                        position += std::exchange(startOf[identity.number], position);
                }
            }
        });
        runs.starts[ranks] = rowsBefore[workers];
        for (const std::vector<std::uint32_t>& mine : mixed)
            runs.mixed.insert(runs.mixed.end(), mine.begin(), mine.end());
        return rowsBefore[workers];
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
    // in the order they came, into `mine`.
    void tellApart(std::size_t worker, std::size_t workers, ShareKeys& mine) {
        KeyTable table;
        mine.reserve(shareStart(slots_.size(), worker + 1, workers) -
                     shareStart(slots_.size(), worker, workers));
        forShare(worker, workers, [&](std::size_t i) { tellApartSummarised(i, table, mine); });
    }

    // tellApartRow for a row summarised already.
    void tellApartSummarised(std::size_t i, KeyTable& table, ShareKeys& mine) {
        tellApartRow(
            i, keyText(i), [&] { return std::optional(summaries_[i]); }, table, mine);
    }

    // Finds the key of row i, whose text is given, among the keys of its share told apart
    // so far, `mine`, adding it when it is new, and sets keyOf_[i] to it. Only a new key is
    // summarised, by summaryOfNew(); returns false when that gives none: such a row is then
    // no key of the share, and is placed by comparing.
    template <class SummaryOfNew>
    bool tellApartRow(std::size_t i, const KeyText& here, SummaryOfNew&& summaryOfNew,
                      KeyTable& table, ShareKeys& mine) {
        auto added = static_cast<std::uint32_t>(mine.rows.size());
        ++mine.told;
        if (mine.ownKeys) {
            const std::optional<KeyPrefix> own = summaryOfNew();
            if (!own)
                return false;
            summaries_[i] = *own;
            ++mine.ownCount;
            return true;
        }
        const std::uint64_t hash = hashOf(i, here);
        std::optional<KeyPrefix> summary;
        std::uint32_t key = table.find(
            hash, here,
            [&](std::uint32_t other) { return compare(i, mine.keys[other].index) == 0; },
            [&] {
                summary = summaryOfNew();
                return summary ? added : KeyTable::kNone;
            });
        if (key != KeyTable::kNone) {
            ++mine.rows[key];
            keyOf_[i] = key;
            return true;
        }
        if (!summary)
            return false;
        mine.keys.push_back({*summary, static_cast<std::uint32_t>(i), added});
        if (mine.hash.size() < kMostJoinedKeys) {
            mine.firstText.push_back(here);
            mine.hash.push_back(hash);
        }
        mine.rows.push_back(1);
        keyOf_[i] = added;
        // Names that rarely repeat: from here on each row is a key of its own, and the
        // sort gives equal keys one rank. Where nearly every row so far brought a key of its
        // own, a list of distinct names is seen long before the table is full.
        const std::size_t keys = mine.rows.size();
        mine.ownKeys = (keys >= kMostIdentifiedKeys && keys * 2 > mine.told) ||
                       (mine.told >= kDistinctSeenAfter && keys * 8 > mine.told * 7);
        if (mine.ownKeys)
            mine.ownFrom = i + 1;
        return true;
    }

    // The KeyTable's hash of the key at `index`, whose text is given.
    std::uint64_t hashOf(std::size_t index, const KeyText& here) const {
        switch (cellRank(here.kind)) {
            case CellRank::Text:
                return hashOfText(here.text);
            case CellRank::Number:
                // A whole number and a double of the same value are different keys here.
                if (here.kind == VarType::Integer)
                    return mixed(static_cast<std::uint64_t>(store_.integer(slots_[index], field_)));
                return mixed(std::bit_cast<std::uint64_t>(store_.real(slots_[index], field_)) ^
                             0x5555555555555555);
            default:
                return mixed(0xAAAAAAAAAAAAAAAA);
        }
    }

    // The identities of the shares' keys, numbered by their place in the list, each with
    // its first row, and their summaries by number; sets identityOfKey[worker][key] to that
    // of each key of each share. A key in several shares is one identity, unless the shares
    // hold so many keys that names repeat little, and joining them would cost more than it
    // saves.
    std::vector<Identity> join(const std::vector<ShareKeys>& shares,
                               std::vector<std::vector<std::uint32_t>>& identityOfKey,
                               std::vector<KeyPrefix>& summaryOf) const {
        std::size_t total = 0;
        for (const ShareKeys& share : shares)
            total += share.rows.size();
        const bool joined = shares.size() > 1 && total <= kMostJoinedKeys;
        std::vector<Identity> identities;
        identities.reserve(total);
        KeyTable table;
        for (std::size_t worker = 0; worker < shares.size(); ++worker) {
            const ShareKeys& share = shares[worker];
            for (std::size_t key = 0; key < share.keys.size(); ++key) {
                const std::uint32_t row = share.keys[key].index;
                const KeyPrefix& summary = share.keys[key].key;
                auto added = static_cast<std::uint32_t>(identities.size());
                std::uint32_t identity =
                    joined ? table.find(
                                 share.hash[key], share.firstText[key],
                                 [&](std::uint32_t other) {
                                     return compare(row, identities[other].index) == 0;
                                 },
                                 [&] { return added; })
                           : KeyTable::kNone;
                if (identity == KeyTable::kNone) {
                    identities.push_back({summary, row, added});
                    summaryOf.push_back(summary);
                    identity = added;
                }
                identityOfKey[worker].push_back(identity);
            }
        }
        return identities;
    }

    // True when the keys at a and b compare equal. Where only texts of the same bytes do, as
    // under a case-sensitive collation, two texts are not asked of the collation.
    bool sameKey(std::size_t a, std::size_t b) const {
        const bool bytesDecide = keys_.collation == nullptr ||
                                 keys_.collation->strength() == Collation::Strength::caseSensitive;
        if (bytesDecide && isText(a) && isText(b))
            return text(a) == text(b);
        return compare(a, b) == 0;
    }

    // The text of the key at `index`, if it is one.
    KeyText keyText(std::size_t index) const {
        const VarType kind = store_.kind(slots_[index], field_);
        return {kind == VarType::String ? text(index) : std::string_view(), kind};
    }

    // Identities of one share, or a piece of a list: `count` of `identities`, numbered on
    // from `firstNumber`, then the summarised rows from ownFrom to ownEnd, keys of their own
    // (ShareKeys).
    struct IdentityRange {
        const Identity* identities;
        std::size_t count;
        std::uint32_t firstNumber;
        std::size_t ownFrom = SIZE_MAX;
        std::size_t ownEnd = 0;
    };

    // Calls f(identity) for each identity of `range`, with its number, in its order.
    template <class F>
    void forIdentities(const IdentityRange& range, F&& f) const {
        std::uint32_t number = range.firstNumber;
        for (std::size_t k = 0; k < range.count; ++k) {
            Identity identity = range.identities[k];
            identity.number = number++;
            f(identity);
        }
        for (std::size_t i = range.ownFrom; i < range.ownEnd; ++i) {
            if (summarised_[i])
                f(Identity{summaries_[i], static_cast<std::uint32_t>(i), kOwnKey});
        }
    }

    // Lays the identities of `ranges` out in `laid`, `count` in all, numbered, and returns
    // the parts of `laid` to sort: from kSplitFrom on, the identities are distributed by
    // their summaries' first two bytes, keeping their order within a part, on the workers,
    // one range each, the ranges' pieces of a part laid out in the ranges' order; below, in
    // one part. Either way each identity is moved once, from where it was told apart.
    std::vector<std::pair<std::size_t, std::size_t>> layOut(
        const std::vector<IdentityRange>& ranges, Identity* laid, std::size_t count) const {
        std::vector<std::pair<std::size_t, std::size_t>> parts;  // begin, end
        if (count < kSplitFrom) {
            std::size_t at = 0;
            for (const IdentityRange& range : ranges)
                forIdentities(range, [&](const Identity& identity) { laid[at++] = identity; });
            parts.emplace_back(0, count);
            return parts;
        }
        auto partOf = [](const Identity& identity) {
            return static_cast<std::size_t>(identity.key.high >> 48);
        };
        std::vector<std::vector<std::uint32_t>> starts(ranges.size(),
                                                       std::vector<std::uint32_t>(kSplitParts));
        runOnWorkers(ranges.size(), [&](std::size_t r) {
            forIdentities(ranges[r],
                          [&](const Identity& identity) { ++starts[r][partOf(identity)]; });
        });
        std::uint32_t at = 0;
        for (std::size_t part = 0; part < kSplitParts; ++part) {
            const std::uint32_t begin = at;
            for (std::vector<std::uint32_t>& mine : starts)
                at += std::exchange(mine[part], at);
            if (at > begin)
                parts.emplace_back(begin, at);
        }
        runOnWorkers(ranges.size(), [&](std::size_t r) {
            std::vector<std::uint32_t>& mine = starts[r];
            forIdentities(ranges[r], [&](const Identity& identity) {
                laid[mine[partOf(identity)]++] = identity;
            });
        });
        return parts;
    }

    // Puts each part of the identities in key order, those of equal keys in the order of
    // their rows, on the workers. Their summaries stay those of their keys.
    template <class AfterPart>
    void sortParts(Identity* identities,
                   const std::vector<std::pair<std::size_t, std::size_t>>& parts,
                   const AfterPart& afterPart) {
        std::size_t count = parts.empty() ? 0 : parts.back().second;
        // The bytes that layOut distributed by already.
        const std::size_t sortedBytes = count >= kSplitFrom ? 2 : 0;
        // One scratch for all, each part using its own range of it: a scratch per worker as
        // large as the largest part would take the whole table's size once per worker where
        // most keys share their first letters.
        LargeArray<Identity> scratch(count);
        std::atomic<std::size_t> nextPart{0};
        runOnWorkers(workersFor(count), [&](std::size_t) {
            for (std::size_t p; (p = nextPart.fetch_add(1)) < parts.size();) {
                sortPart(identities + parts[p].first, parts[p].second - parts[p].first, sortedBytes,
                         scratch.get() + parts[p].first);
                afterPart(p);
            }
        });
    }

    // The `byte`th byte of a summary, the first the most significant.
    static unsigned byteOf(const KeyPrefix& key, std::size_t byte) {
        const std::uint64_t word = byte < 8 ? key.high : key.low;
        return static_cast<unsigned>(word >> (56 - 8 * (byte % 8))) & 0xFF;
    }

    // Sorts identities whose summaries agree in their first `byte` bytes as Before does: by
    // the summaries' next bytes, distributing them into `scratch` (room for `count`) and
    // back, while a run is long, and a short run by comparing. Names share their first
    // letters with thousands of others, which a sort by comparing would weigh again at each
    // of a dozen levels.
    static void sortBySummary(Identity* identities, std::size_t count, std::size_t byte,
                              Identity* scratch) {
        for (; count >= kDistributeFrom && byte < sizeof(KeyPrefix); ++byte) {
            // Letters' ranks lie close together: only the values from the lowest to the
            // highest taken are summed and visited.
            std::array<std::uint32_t, 256> starts{};
            unsigned lowest = 255, highest = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned value = byteOf(identities[i].key, byte);
                ++starts[value];
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
            if (lowest == highest)
                continue;  // one byte for all: the next one decides
            std::uint32_t at = 0;
            for (unsigned value = lowest; value <= highest; ++value)
                at += std::exchange(starts[value], at);
            const std::array<std::uint32_t, 256> begins = starts;
            for (std::size_t i = 0; i < count; ++i)
                scratch[starts[byteOf(identities[i].key, byte)]++] = identities[i];
            std::copy(scratch, scratch + count, identities);
            for (unsigned value = lowest; value <= highest; ++value) {
                if (starts[value] - begins[value] > 1)
                    sortBySummary(identities + begins[value], starts[value] - begins[value],
                                  byte + 1, scratch);
            }
            return;
        }
        std::sort(identities, identities + count, Before{});
    }

    // Sorts a part by summary, and each run of equal summaries by the keys themselves.
    // Its identities agree in their summaries' first `sortedBytes` bytes; `scratch` has room
    // for all of them.
    void sortPart(Identity* identities, std::size_t count, std::size_t sortedBytes,
                  Identity* scratch) {
        sortBySummary(identities, count, sortedBytes, scratch);
        for (std::size_t run = 0, end; run < count; run = end) {
            for (end = run + 1; end < count && identities[end].key == identities[run].key;)
                ++end;
            // A key of its own, as most are, is settled without reading its record.
            if (end - run < 2)
                continue;
            if (std::all_of(identities + run, identities + end,
                            [&](const Identity& identity) { return isText(identity.index); })) {
                const KeyPrefix summary = identities[run].key;
                orderTexts(identities + run, end - run, kSummarised);
                for (std::size_t i = run; i < end; ++i)
                    identities[i].key = summary;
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
        std::sort(identities, identities + count, Before{});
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

    // By summary, and identities of equal summaries by their first rows: a type of its own,
    // so that the sort inlines it rather than calling through a pointer.
    struct Before {
        bool operator()(const Identity& a, const Identity& b) const {
            return a.key < b.key || (a.key == b.key && a.index < b.index);
        }
    };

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
    LargeArray<KeyPrefix> summaries_;
    std::vector<char> summarised_;
    bool allSummarised_ = true;
    const std::size_t workers_;      // that summarise and check, and tell keys apart
    std::vector<ShareKeys> shares_;  // the keys of each worker's share, once told apart
    std::vector<char> told_;         // whether they are
    // A summarised row's key in its share, written for each before it is read.
    LargeArray<std::uint32_t> keyOf_;
};

}  // namespace

void orderByKey(const RecordStore& store, std::size_t field, KeyOrder keys, RowOrder& order) {
    KeyOrderer(store, field, keys, order).run();
}

}  // namespace table
