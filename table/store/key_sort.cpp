#include "store/key_sort.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "scratch_array.h"
#include "store/workers.h"

namespace table {
namespace {

// From this many keys on, they are first distributed by their summaries' first two bytes,
// so that each part is sorted where it stays in the cache, and the parts on the workers.
constexpr std::size_t kSplitFrom = std::size_t{1} << 14;
constexpr std::size_t kSplitParts = std::size_t{1} << 16;

// A summarised key in the sort: its summary and its position in the order the rows came.
struct Item {
    KeyPrefix key;
    std::uint32_t index;
};

bool itemLess(const Item& a, const Item& b) {
    return a.key < b.key || (a.key == b.key && a.index < b.index);
}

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
            for (std::size_t i = begin; i < end; ++i) {
                std::optional<KeyPrefix> summary = keyPrefix(store_, slots_[i], field_, keys_);
                summarised_[i] = summary.has_value();
                summaries_[i] = summary.value_or(KeyPrefix{});
                all[worker] &= summarised_[i];
                if (i > begin && sorted[worker] && !inOrder(i - 1, i))
                    sorted[worker] = 0;
            }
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
        std::vector<Item> items;
        items.reserve(slots_.size());
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (summarised_[i])
                items.push_back({summaries_[i], static_cast<std::uint32_t>(i)});
        }
        const std::size_t count = items.size();
        ScratchArray<Item> parted(count);
        std::vector<std::pair<std::size_t, std::size_t>> parts;  // begin, end
        if (count < kSplitFrom) {
            std::copy(items.begin(), items.end(), parted.data());
            parts.emplace_back(0, count);
        } else {
            distribute(items, parted, parts);
        }
        std::vector<Item>().swap(items);
        std::atomic<std::size_t> nextPart{0};
        runOnWorkers(workersFor(count), [&](std::size_t) {
            for (std::size_t p; (p = nextPart.fetch_add(1)) < parts.size();)
                sortPart(parted.data() + parts[p].first, parts[p].second - parts[p].first);
        });
        for (std::size_t i = 0; i < count; ++i) {
            slots[i] = slots_[parted[i].index];
            keys[i] = parted[i].key;
        }
        return count;
    }

    // Distributes `items` into `parted` by their summaries' first two bytes, keeping their
    // order within a part, and lists the parts that are not empty.
    static void distribute(const std::vector<Item>& items, ScratchArray<Item>& parted,
                           std::vector<std::pair<std::size_t, std::size_t>>& parts) {
        auto partOf = [](const Item& item) {
            return static_cast<std::size_t>(item.key.high >> 48);
        };
        std::vector<std::uint32_t> starts(kSplitParts + 1, 0);
        for (const Item& item : items)
            ++starts[partOf(item) + 1];
        for (std::size_t part = 0; part < kSplitParts; ++part) {
            if (starts[part + 1] > 0)
                parts.emplace_back(starts[part], starts[part] + starts[part + 1]);
            starts[part + 1] += starts[part];
        }
        for (const Item& item : items)
            parted[starts[partOf(item)]++] = item;
    }

    // Sorts a part by summary, and each run of equal summaries by the keys themselves.
    void sortPart(Item* items, std::size_t count) {
        std::sort(items, items + count, itemLess);
        for (std::size_t run = 0, end; run < count; run = end) {
            end = run + 1;
            bool identical = true;
            for (; end < count && items[end].key == items[run].key; ++end)
                identical = identical && compare(items[run].index, items[end].index) == 0;
            // Equal summaries are in the order the keys came, which is right for equal keys.
            if (!identical) {
                std::stable_sort(items + run, items + end, [&](const Item& a, const Item& b) {
                    return compare(a.index, b.index) < 0;
                });
            }
        }
    }

    // Sorts the keys without a summary by comparing them, and merges them with the first
    // `summarised` of `sorted`, which are in order already.
    void sortOthers(std::vector<Slot>& sorted, std::size_t summarised) {
        std::vector<std::uint32_t> others, merged;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!summarised_[i])
                others.push_back(static_cast<std::uint32_t>(i));
        }
        auto before = [&](std::uint32_t a, std::uint32_t b) {
            int c = compare(a, b);
            return c < 0 || (c == 0 && a < b);
        };
        std::stable_sort(others.begin(), others.end(), before);
        // The summarised keys as positions in the given order, to merge by.
        std::vector<std::uint32_t> indexOf(store_.slotLimit());
        for (std::size_t i = 0; i < slots_.size(); ++i)
            indexOf[slots_[i]] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> first(summarised);
        for (std::size_t i = 0; i < summarised; ++i)
            first[i] = indexOf[sorted[i]];
        merged.resize(slots_.size());
        std::merge(first.begin(), first.end(), others.begin(), others.end(), merged.begin(),
                   before);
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
