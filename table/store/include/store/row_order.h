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
// An order sorted by a key can carry fences: the KeyPrefix of each chunk's last key, kept
// side by side in row order, so that the search for a key's chunk reads records only where
// two prefixes tie. The fences hold while every change passes the owner's FenceOf; a change
// without one, or assign(), drops them, and searches then read records throughout.
//
// Invariants: no chunk is empty; chunkOf_[s] names the chunk holding slot s, for every
// slot in the order (a slot that appears more than once has no defined row, see rowOf);
// when fenced_, fences_[p] is the FenceOf of the last slot of the chunk at position p.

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
    static constexpr std::size_t kMaxChunk = 1024;
    // The KeyPrefix of a slot's key as it stands in the store.
    using FenceOf = std::function<KeyPrefix(Slot)>;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // REQUIRES: row < size().
    Slot at(std::size_t row) const;
    // REQUIRES: row <= size(). With a `fenceOf`, the fences (if any) are kept.
    void insert(std::size_t row, Slot slot, const FenceOf& fenceOf = {});
    // REQUIRES: row < size(). Returns the slot that was there. With a `fenceOf`, the fences
    // (if any) are kept.
    Slot erase(std::size_t row, const FenceOf& fenceOf = {});
    // Tells the order that the key of the slot in `row` changed while it stays in its row.
    // REQUIRES: row < size().
    void keyChanged(std::size_t row, const FenceOf& fenceOf);
    // Makes fences for the whole order. REQUIRES: the order is sorted by fenceOf's key.
    void setFences(const FenceOf& fenceOf);
    // The row holding `slot`. REQUIRES: `slot` is in the order exactly once.
    std::size_t rowOf(Slot slot) const;
    // True when `slot` is in the order.
    bool contains(Slot slot) const { return slot < chunkOf_.size() && chunkOf_[slot] != kNoChunk; }
    // Replaces the whole order with `rows`, row 0 first.
    void assign(const std::vector<Slot>& rows);
    void clear();
    std::vector<Slot> toVector() const;

    // Calls f(slot) for each row in order.
    template <class F>
    void forEach(F&& f) const {
        for (std::uint32_t id : sequence_) {
            for (Slot slot : chunks_[id])
                f(slot);
        }
    }

    // Calls f(slot) for each row from 0 until f returns true; returns that row, or size()
    // when f never did.
    template <class F>
    std::size_t findIf(F&& f) const {
        std::size_t row = 0;
        for (std::uint32_t id : sequence_) {
            for (Slot slot : chunks_[id]) {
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

    // upperBound, by the fences when `key` is given and the order has them.
    template <class KeyLess>
    std::size_t search(const KeyPrefix* key, KeyLess& keyLess) const {
        const bool byFences = key != nullptr && fenced_;
        auto lastNotAbove = [&](std::size_t position) {
            if (byFences && fences_[position] != *key)
                return fences_[position] < *key;
            return !keyLess(chunks_[sequence_[position]].back());
        };
        std::size_t position = 0;
        for (std::size_t count = sequence_.size(); count > 0;) {
            std::size_t half = count / 2;
            if (lastNotAbove(position + half)) {
                position += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        if (position == sequence_.size())
            return size_;
        const std::vector<Slot>& members = chunks_[sequence_[position]];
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
    // Rebuilds the Fenwick tree and positionOf_ after chunks were added or removed.
    void rebuildIndex();
    std::uint32_t newChunk(std::vector<Slot> members);
    void setChunkOf(Slot slot, std::uint32_t id);
    // Sets the fence of chunk `id`, at `position`, from its last slot; or drops the fences
    // when there is no `fenceOf`.
    void refreshFence(std::uint32_t id, std::size_t position, const FenceOf& fenceOf);

    std::vector<std::vector<Slot>> chunks_;  // by chunk id; free ids hold empty vectors
    std::vector<std::uint32_t> freeIds_;
    std::vector<std::uint32_t> sequence_;    // chunk ids in row order
    std::vector<std::uint32_t> positionOf_;  // chunk id -> its position in sequence_
    std::vector<std::size_t> tree_;          // Fenwick tree of chunk sizes, 1-based
    std::vector<std::uint32_t> chunkOf_;     // slot -> chunk id, kNoChunk when absent
    std::vector<KeyPrefix> fenceOfChunk_;    // by chunk id, when fenced_
    std::vector<KeyPrefix> fences_;          // by position in sequence_, when fenced_
    bool fenced_ = false;
    std::size_t size_ = 0;
};

}  // namespace table
