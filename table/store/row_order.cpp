#include "store/row_order.h"

#include <bit>

namespace table {

std::size_t RowOrder::rowsBefore(std::size_t position) const {
    std::size_t rows = 0;
    for (std::size_t i = position; i > 0; i &= i - 1)
        rows += tree_[i];
    return rows;
}

void RowOrder::addToSize(std::size_t position, std::ptrdiff_t delta) {
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += static_cast<std::size_t>(delta);  // wraps correctly for negative deltas
}

std::pair<std::size_t, std::size_t> RowOrder::locate(std::size_t row) const {
    if (row == size_)
        return {sequence_.size() - 1, chunks_[sequence_.back()].members.size()};
    // Descend the tree to the last position whose preceding rows are at most `row`.
    std::size_t position = 0;
    std::size_t remaining = row;
    for (std::size_t step = std::bit_floor(sequence_.size()); step > 0; step >>= 1) {
        std::size_t next = position + step;
        if (next < tree_.size() && tree_[next] <= remaining) {
            position = next;
            remaining -= tree_[next];
        }
    }
    return {position, remaining};
}

Slot RowOrder::at(std::size_t row) const {
    auto [position, offset] = locate(row);
    return chunks_[sequence_[position]].members[offset];
}

std::size_t RowOrder::rowOf(Slot slot) const {
    std::uint32_t id = chunkOf_[slot];
    const std::vector<Slot>& slots = chunks_[id].members;
    auto offset =
        static_cast<std::size_t>(std::find(slots.begin(), slots.end(), slot) - slots.begin());
    return rowsBefore(positionOf_[id]) + offset;
}

void RowOrder::setChunkOf(Slot slot, std::uint32_t id) {
    if (slot >= chunkOf_.size())
        chunkOf_.resize(std::size_t{slot} + 1, kNoChunk);
    chunkOf_[slot] = id;
}

std::uint32_t RowOrder::newChunk(std::vector<Slot> slots, std::vector<KeyPrefix> keys) {
    std::uint32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = static_cast<std::uint32_t>(chunks_.size());
        chunks_.emplace_back();
        positionOf_.push_back(0);
    }
    chunks_[id] = {std::move(slots), std::move(keys)};
    for (Slot s : chunks_[id].members)
        setChunkOf(s, id);
    return id;
}

void RowOrder::refreshFence(std::uint32_t id, std::size_t position) {
    if (fenced_)
        fences_[position] = chunks_[id].keys.back();
}

void RowOrder::dropFences() {
    if (!fenced_)
        return;
    fenced_ = false;
    for (Chunk& chunk : chunks_)
        chunk.keys = {};
    fences_ = {};
}

void RowOrder::setFences(const FenceOf& fenceOf) {
    fences_.resize(sequence_.size());
    for (std::size_t position = 0; position < sequence_.size(); ++position) {
        Chunk& chunk = chunks_[sequence_[position]];
        chunk.keys.resize(chunk.members.size());
        for (std::size_t i = 0; i < chunk.members.size(); ++i)
            chunk.keys[i] = fenceOf(chunk.members[i]);
        fences_[position] = chunk.keys.back();
    }
    fenced_ = true;
}

void RowOrder::rebuildIndex() {
    tree_.assign(sequence_.size() + 1, 0);
    for (std::size_t position = 0; position < sequence_.size(); ++position) {
        const Chunk& chunk = chunks_[sequence_[position]];
        positionOf_[sequence_[position]] = static_cast<std::uint32_t>(position);
        std::size_t i = position + 1;
        tree_[i] += chunk.members.size();
        std::size_t parent = i + (i & (~i + 1));
        if (parent < tree_.size())
            tree_[parent] += tree_[i];
    }
}

void RowOrder::reindexAfter(std::size_t position, int chunksAdded) {
    // Undo the tree's partial sums into plain sizes (the build below, backwards), change
    // the sizes, and build again.
    for (std::size_t i = tree_.size() - 1; i > 0; --i) {
        std::size_t parent = i + (i & (~i + 1));
        if (parent < tree_.size())
            tree_[parent] -= tree_[i];
    }
    auto at = tree_.begin() + static_cast<std::ptrdiff_t>(position) + 1;
    if (chunksAdded > 0) {
        *at = chunks_[sequence_[position]].members.size();
        tree_.insert(at + 1, chunks_[sequence_[position + 1]].members.size());
    } else {
        tree_.erase(at);
    }
    for (std::size_t i = 1; i < tree_.size(); ++i) {
        std::size_t parent = i + (i & (~i + 1));
        if (parent < tree_.size())
            tree_[parent] += tree_[i];
    }
    for (std::size_t p = position; p < sequence_.size(); ++p)
        positionOf_[sequence_[p]] = static_cast<std::uint32_t>(p);
}

void RowOrder::insert(std::size_t row, Slot slot, const FenceOf& fenceOf) {
    if (!fenceOf)
        dropFences();
    if (sequence_.empty()) {
        sequence_.push_back(newChunk({slot}));
        if (fenced_) {
            chunks_[sequence_[0]].keys.push_back(fenceOf(slot));
            fences_.assign(1, chunks_[sequence_[0]].keys.back());
        }
        rebuildIndex();
        size_ = 1;
        return;
    }
    auto [position, offset] = locate(row);
    std::uint32_t id = sequence_[position];
    Chunk& target = chunks_[id];
    const auto at = static_cast<std::ptrdiff_t>(offset);
    target.members.insert(target.members.begin() + at, slot);
    if (fenced_) {
        target.keys.insert(target.keys.begin() + at, fenceOf(slot));
        if (offset + 1 == target.members.size())
            refreshFence(id, position);
    }
    setChunkOf(slot, id);
    ++size_;
    if (target.members.size() <= kMaxChunk) {
        addToSize(position, 1);
        return;
    }
    constexpr auto half = static_cast<std::ptrdiff_t>(kMaxChunk / 2);
    std::vector<Slot> tailSlots(target.members.begin() + half, target.members.end());
    target.members.resize(kMaxChunk / 2);
    std::vector<KeyPrefix> tailKeys;
    if (fenced_) {
        tailKeys.assign(target.keys.begin() + half, target.keys.end());
        target.keys.resize(kMaxChunk / 2);
    }
    // newChunk may move `target`.
    std::uint32_t tailId = newChunk(std::move(tailSlots), std::move(tailKeys));
    sequence_.insert(sequence_.begin() + static_cast<std::ptrdiff_t>(position) + 1, tailId);
    if (fenced_) {
        fences_.insert(fences_.begin() + static_cast<std::ptrdiff_t>(position),
                       chunks_[id].keys.back());
    }
    reindexAfter(position, 1);
}

Slot RowOrder::erase(std::size_t row, const FenceOf& fenceOf) {
    if (!fenceOf)
        dropFences();
    auto [position, offset] = locate(row);
    std::uint32_t id = sequence_[position];
    Chunk& target = chunks_[id];
    const auto at = static_cast<std::ptrdiff_t>(offset);
    Slot slot = target.members[offset];
    target.members.erase(target.members.begin() + at);
    if (fenced_)
        target.keys.erase(target.keys.begin() + at);
    if (chunkOf_[slot] == id)
        chunkOf_[slot] = kNoChunk;
    --size_;
    if (!target.members.empty()) {
        if (offset == target.members.size())
            refreshFence(id, position);
        addToSize(position, -1);
        return slot;
    }
    target = {};
    freeIds_.push_back(id);
    sequence_.erase(sequence_.begin() + static_cast<std::ptrdiff_t>(position));
    if (fenced_)
        fences_.erase(fences_.begin() + static_cast<std::ptrdiff_t>(position));
    reindexAfter(position, -1);
    return slot;
}

void RowOrder::keyChanged(std::size_t row, const FenceOf& fenceOf) {
    if (!fenceOf) {
        dropFences();
        return;
    }
    if (!fenced_)
        return;
    auto [position, offset] = locate(row);
    std::uint32_t id = sequence_[position];
    Chunk& chunk = chunks_[id];
    chunk.keys[offset] = fenceOf(chunk.members[offset]);
    if (offset + 1 == chunk.members.size())
        refreshFence(id, position);
}

void RowOrder::assign(const std::vector<Slot>& slots) {
    clear();
    if (!slots.empty())
        chunkOf_.assign(*std::max_element(slots.begin(), slots.end()) + std::size_t{1}, kNoChunk);
    // Chunks start three-quarters full so that inserts rarely split them at once.
    constexpr std::size_t fill = kMaxChunk * 3 / 4;
    for (std::size_t begin = 0; begin < slots.size(); begin += fill) {
        std::size_t end = std::min(slots.size(), begin + fill);
        sequence_.push_back(newChunk({slots.begin() + static_cast<std::ptrdiff_t>(begin),
                                      slots.begin() + static_cast<std::ptrdiff_t>(end)}));
    }
    size_ = slots.size();
    rebuildIndex();
}

void RowOrder::assign(const std::vector<Slot>& rows, const std::vector<KeyPrefix>& keys) {
    assign(rows);
    std::size_t row = 0;
    fences_.resize(sequence_.size());
    for (std::size_t position = 0; position < sequence_.size(); ++position) {
        Chunk& chunk = chunks_[sequence_[position]];
        auto first = keys.begin() + static_cast<std::ptrdiff_t>(row);
        chunk.keys.assign(first, first + static_cast<std::ptrdiff_t>(chunk.members.size()));
        row += chunk.members.size();
        fences_[position] = chunk.keys.back();
    }
    fenced_ = true;
}

void RowOrder::clear() {
    chunks_.clear();
    freeIds_.clear();
    sequence_.clear();
    positionOf_.clear();
    fences_.clear();
    fenced_ = false;
    tree_.assign(1, 0);
    chunkOf_.clear();
    size_ = 0;
}

std::vector<Slot> RowOrder::toVector() const {
    std::vector<Slot> slots;
    slots.reserve(size_);
    forEach([&](Slot s) { slots.push_back(s); });
    return slots;
}

}  // namespace table
