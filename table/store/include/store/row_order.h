#pragma once
// The active order of a table: the sequence of record slots, row 0 first.
//
// Slots sit in chunks of at most kMaxChunk; a Fenwick tree over the chunk sizes gives the
// first row of any chunk, and every slot knows its chunk. So finding row k, inserting,
// erasing and finding the row of a slot each cost O(log n) plus a move or scan inside one
// chunk, whatever the table's size; only a chunk split or removal, once in hundreds of
// changes, rebuilds the per-chunk tables (O(n / kMaxChunk)). Walking the rows in order is
// a linear scan.
//
// An order sorted by a key can carry keys and fences: the KeyPrefix of each slot's key,
// kept in its chunk beside the slots, and of each chunk's last key (its fence), kept side by
// side in row order. The search for a key's place then reads small contiguous arrays, and
// records only where two prefixes tie. They hold while every change passes the owner's
// FenceOf; a change without one, or assign(), drops them, and searches then read records
// throughout.
//
// Invariants: no chunk is empty; chunkOf_[s] names the chunk holding slot s, for every
// slot in the order (a slot that appears more than once has no defined row, see rowOf);
// when fenced_, each chunk's keys[i] is the FenceOf of its members[i], and fences_[p] is the
// last key of the chunk at position p; when not, every chunk's keys are empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "store/key_prefix.h"
#include "store/record_store.h"

namespace table {

class RowOrder {
public:
    static constexpr std::size_t kMaxChunk = 256;
    // The KeyPrefix of a slot's key as it stands in the store.
    using FenceOf = std::function<KeyPrefix(Slot)>;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // REQUIRES: row < size().
    Slot at(std::size_t row) const;
    // REQUIRES: row <= size(). With a `fenceOf`, the keys and fences (if any) are kept.
    void insert(std::size_t row, Slot slot, const FenceOf& fenceOf = {});
    // REQUIRES: row < size(). Returns the slot that was there. With a `fenceOf`, the keys and
    // fences (if any) are kept.
    Slot erase(std::size_t row, const FenceOf& fenceOf = {});
    // Tells the order that the key of the slot in `row` changed while it stays in its row;
    // without a `fenceOf`, the keys and fences are dropped. REQUIRES: row < size().
    void keyChanged(std::size_t row, const FenceOf& fenceOf);
    // Makes keys and fences for the whole order. REQUIRES: the order is sorted by fenceOf's
    // key.
    void setFences(const FenceOf& fenceOf);
    // The row holding `slot`. REQUIRES: `slot` is in the order exactly once.
    std::size_t rowOf(Slot slot) const;
    // True when `slot` is in the order.
    bool contains(Slot slot) const { return slot < chunkOf_.size() && chunkOf_[slot] != kNoChunk; }
    // Replaces the whole order with `rows`, row 0 first.
    void assign(const std::vector<Slot>& rows);
    // The same, with keys and fences: keys[i] is the KeyPrefix of rows[i]'s key.
    // REQUIRES: keys.size() == rows.size(), and the rows are sorted by that key.
    void assign(const std::vector<Slot>& rows, const std::vector<KeyPrefix>& keys);
    void clear();
    std::vector<Slot> toVector() const;

    // Calls f(slot) for each row in order.
    template <class F>
    void forEach(F&& f) const {
        for (std::uint32_t id : sequence_) {
            for (Slot slot : chunks_[id].members)
                f(slot);
        }
    }

    // Calls f(slot) for each row from 0 until f returns true; returns that row, or size()
    // when f never did.
    template <class F>
    std::size_t findIf(F&& f) const {
        std::size_t row = 0;
        for (std::uint32_t id : sequence_) {
            for (Slot slot : chunks_[id].members) {
                if (f(slot))
                    return row;
                ++row;
            }
        }
        return row;
    }

    // The first row whose slot `keyLess(slot)` calls greater than the key, for an order
    // sorted by that key: equal keys come before the returned row. `key` is the key's
    // KeyPrefix, used when the order has fences.
    template <class KeyLess>
    std::size_t upperBound(const KeyPrefix& key, KeyLess&& keyLess) const {
        return search(&key, keyLess);
    }
    template <class KeyLess>
    std::size_t upperBound(KeyLess&& keyLess) const {
        return search(nullptr, keyLess);
    }

private:
    static constexpr std::uint32_t kNoChunk = UINT32_MAX;

    // upperBound, by the fences and keys when `key` is given and the order has them.
    template <class KeyLess>
    std::size_t search(const KeyPrefix* key, KeyLess& keyLess) const {
        if (key == nullptr || !fenced_)
            return searchByRecords(keyLess);
        std::size_t position = tiedUpperBound(fences_, *key, [&](std::size_t p) {
            return keyLess(chunks_[sequence_[p]].members.back());
        });
        if (position == sequence_.size())
            return size_;
        const Chunk& chunk = chunks_[sequence_[position]];
        return rowsBefore(position) + tiedUpperBound(chunk.keys, *key, [&](std::size_t i) {
                   return keyLess(chunk.members[i]);
               });
    }

    // The first index of `prefixes` (sorted) whose key is above the one summarised as
    // `key`; above(i) compares the keys themselves, and is asked only where prefixes tie.
    // The last of a run of ties is asked first: a key equal to a run of equal keys, the
    // common case, then costs one record.
    template <class Above>
    static std::size_t tiedUpperBound(const std::vector<KeyPrefix>& prefixes, const KeyPrefix& key,
                                      Above&& above) {
        auto tieEnd = std::upper_bound(prefixes.begin(), prefixes.end(), key);
        if (tieEnd == prefixes.begin() || *(tieEnd - 1) != key)
            return static_cast<std::size_t>(tieEnd - prefixes.begin());
        auto last = static_cast<std::size_t>(tieEnd - prefixes.begin()) - 1;
        if (!above(last))
            return last + 1;
        auto first = static_cast<std::size_t>(
            std::lower_bound(prefixes.begin(), prefixes.begin() + static_cast<std::ptrdiff_t>(last),
                             key) -
            prefixes.begin());
        for (std::size_t count = last - first; count > 0;) {
            std::size_t half = count / 2;
            if (!above(first + half)) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    }

    template <class KeyLess>
    std::size_t searchByRecords(KeyLess& keyLess) const {
        std::size_t position = 0;
        for (std::size_t count = sequence_.size(); count > 0;) {
            std::size_t half = count / 2;
            if (!keyLess(chunks_[sequence_[position + half]].members.back())) {
                position += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        if (position == sequence_.size())
            return size_;
        const std::vector<Slot>& members = chunks_[sequence_[position]].members;
        auto inChunk = std::partition_point(members.begin(), members.end(),
                                            [&](Slot s) { return !keyLess(s); });
        return rowsBefore(position) + static_cast<std::size_t>(inChunk - members.begin());
    }

    // The position in sequence_ of the chunk holding `row` (row may equal size() for
    // appending) and the row's offset in that chunk.
    std::pair<std::size_t, std::size_t> locate(std::size_t row) const;
    // Rows in the chunks before position `position` of sequence_.
    std::size_t rowsBefore(std::size_t position) const;
    // Adds `delta` to the size of the chunk at `position` in the Fenwick tree.
    void addToSize(std::size_t position, std::ptrdiff_t delta);
    // Rebuilds the Fenwick tree and positionOf_ from the chunks.
    void rebuildIndex();
    // The same after the chunk at `position` was split in two, or removed (`chunksAdded`
    // 1 or -1), before the tree was told of the change: from the tree itself, reading no
    // chunk but the changed ones.
    void reindexAfter(std::size_t position, int chunksAdded);
    std::uint32_t newChunk(std::vector<Slot> slots, std::vector<KeyPrefix> keys = {});
    void setChunkOf(Slot slot, std::uint32_t id);
    // Sets the fence of chunk `id`, at `position`, from its last key.
    void refreshFence(std::uint32_t id, std::size_t position);
    // Forgets every key and fence.
    void dropFences();

    // Slots in row order; when fenced_, keys[i] is the FenceOf of members[i].
    struct Chunk {
        std::vector<Slot> members;
        std::vector<KeyPrefix> keys;
    };

    std::vector<Chunk> chunks_;  // by chunk id; free ids hold empty chunks
    std::vector<std::uint32_t> freeIds_;
    std::vector<std::uint32_t> sequence_;    // chunk ids in row order
    std::vector<std::uint32_t> positionOf_;  // chunk id -> its position in sequence_
    std::vector<std::size_t> tree_;          // Fenwick tree of chunk sizes, 1-based
    std::vector<std::uint32_t> chunkOf_;     // slot -> chunk id, kNoChunk when absent
    std::vector<KeyPrefix> fences_;          // by position in sequence_, when fenced_
    bool fenced_ = false;
    std::size_t size_ = 0;
};

}  // namespace table
