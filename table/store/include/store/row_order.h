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
// Invariants: no chunk is empty; chunkOf_[s] names the chunk holding slot s, for every
// slot in the order (a slot that appears more than once has no defined row, see rowOf).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/record_store.h"

namespace table {

class RowOrder {
public:
    static constexpr std::size_t kMaxChunk = 1024;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // REQUIRES: row < size().
    Slot at(std::size_t row) const;
    // REQUIRES: row <= size().
    void insert(std::size_t row, Slot slot);
    // REQUIRES: row < size(). Returns the slot that was there.
    Slot erase(std::size_t row);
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
    // sorted by that key: equal keys come before the returned row.
    template <class KeyLess>
    std::size_t upperBound(KeyLess&& keyLess) const {
        auto chunk =
            std::partition_point(sequence_.begin(), sequence_.end(),
                                 [&](std::uint32_t id) { return !keyLess(chunks_[id].back()); });
        if (chunk == sequence_.end())
            return size_;
        const std::vector<Slot>& members = chunks_[*chunk];
        auto inChunk = std::partition_point(members.begin(), members.end(),
                                            [&](Slot s) { return !keyLess(s); });
        return rowsBefore(static_cast<std::size_t>(chunk - sequence_.begin())) +
               static_cast<std::size_t>(inChunk - members.begin());
    }

private:
    static constexpr std::uint32_t kNoChunk = UINT32_MAX;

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

    std::vector<std::vector<Slot>> chunks_;  // by chunk id; free ids hold empty vectors
    std::vector<std::uint32_t> freeIds_;
    std::vector<std::uint32_t> sequence_;    // chunk ids in row order
    std::vector<std::uint32_t> positionOf_;  // chunk id -> its position in sequence_
    std::vector<std::size_t> tree_;          // Fenwick tree of chunk sizes, 1-based
    std::vector<std::uint32_t> chunkOf_;     // slot -> chunk id, kNoChunk when absent
    std::size_t size_ = 0;
};

}  // namespace table
