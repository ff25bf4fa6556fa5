#pragma once
// The active order of a table: the sequence of record slots, row 0 first.
//
// Stored as a list of chunks of at most kMaxChunk slots with the starting row of every
// chunk, so that finding row k, inserting and erasing cost O(log n + n / kMaxChunk) with
// small constants and no pointer chasing; walking the rows in order is a linear scan.

#include <algorithm>
#include <cstddef>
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
    // Replaces the whole order with `slots`, row 0 first.
    void assign(const std::vector<Slot>& slots);
    void clear();
    std::vector<Slot> toVector() const;

    // Calls f(slot) for each row in order.
    template <class F>
    void forEach(F&& f) const {
        for (const auto& chunk : chunks_) {
            for (Slot slot : chunk)
                f(slot);
        }
    }

    // Calls f(row, slot) for each row from 0 until f returns true; returns that row, or
    // size() when f never did.
    template <class F>
    std::size_t findIf(F&& f) const {
        std::size_t row = 0;
        for (const auto& chunk : chunks_) {
            for (Slot slot : chunk) {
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
            std::partition_point(chunks_.begin(), chunks_.end(),
                                 [&](const std::vector<Slot>& c) { return !keyLess(c.back()); });
        if (chunk == chunks_.end())
            return size_;
        auto inChunk =
            std::partition_point(chunk->begin(), chunk->end(), [&](Slot s) { return !keyLess(s); });
        std::size_t index = static_cast<std::size_t>(chunk - chunks_.begin());
        return starts_[index] + static_cast<std::size_t>(inChunk - chunk->begin());
    }

private:
    // The chunk holding `row` (row may equal size() for appending) and the row's offset in it.
    std::pair<std::size_t, std::size_t> locate(std::size_t row) const;
    void renumberFrom(std::size_t chunk);

    std::vector<std::vector<Slot>> chunks_;  // never holds an empty chunk
    std::vector<std::size_t> starts_;        // row number of each chunk's first slot
    std::size_t size_ = 0;
};

}  // namespace table
