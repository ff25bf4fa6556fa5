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
        return {sequence_.size() - 1, chunks_[sequence_.back()].size()};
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
    return chunks_[sequence_[position]][offset];
}

std::size_t RowOrder::rowOf(Slot slot) const {
    std::uint32_t id = chunkOf_[slot];
    const std::vector<Slot>& slots = chunks_[id];
    auto offset =
        static_cast<std::size_t>(std::find(slots.begin(), slots.end(), slot) - slots.begin());
    return rowsBefore(positionOf_[id]) + offset;
}

void RowOrder::setChunkOf(Slot slot, std::uint32_t id) {
    if (slot >= chunkOf_.size())
        chunkOf_.resize(std::size_t{slot} + 1, kNoChunk);
    chunkOf_[slot] = id;
}

std::uint32_t RowOrder::newChunk(std::vector<Slot> slots) {
    std::uint32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
        chunks_[id] = std::move(slots);
    } else {
        id = static_cast<std::uint32_t>(chunks_.size());
        chunks_.push_back(std::move(slots));
        positionOf_.push_back(0);
        fenceOfChunk_.emplace_back();
    }
    for (Slot s : chunks_[id])
        setChunkOf(s, id);
    return id;
}

void RowOrder::refreshFence(std::uint32_t id, std::size_t position, const FenceOf& fenceOf) {
    if (!fenceOf) {
        fenced_ = false;
        return;
    }
    if (!fenced_)
        return;
    fenceOfChunk_[id] = fenceOf(chunks_[id].back());
    fences_[position] = fenceOfChunk_[id];
}

void RowOrder::setFences(const FenceOf& fenceOf) {
    fences_.resize(sequence_.size());
    for (std::size_t position = 0; position < sequence_.size(); ++position) {
        std::uint32_t id = sequence_[position];
        fenceOfChunk_[id] = fences_[position] = fenceOf(chunks_[id].back());
    }
    fenced_ = true;
}

void RowOrder::rebuildIndex() {
    tree_.assign(sequence_.size() + 1, 0);
    if (fenced_)
        fences_.resize(sequence_.size());
    for (std::size_t position = 0; position < sequence_.size(); ++position) {
        if (fenced_)
            fences_[position] = fenceOfChunk_[sequence_[position]];
        positionOf_[sequence_[position]] = static_cast<std::uint32_t>(position);
        std::size_t i = position + 1;
        tree_[i] += chunks_[sequence_[position]].size();
        std::size_t parent = i + (i & (~i + 1));
        if (parent < tree_.size())
            tree_[parent] += tree_[i];
    }
}

void RowOrder::insert(std::size_t row, Slot slot, const FenceOf& fenceOf) {
    if (sequence_.empty()) {
        std::uint32_t id = newChunk({slot});
        sequence_.push_back(id);
        if (fenceOf && fenced_)
            fenceOfChunk_[id] = fenceOf(slot);
        fenced_ = fenced_ && fenceOf;
        rebuildIndex();
        size_ = 1;
        return;
    }
    auto [position, offset] = locate(row);
    std::uint32_t id = sequence_[position];
    std::vector<Slot>& target = chunks_[id];
    const bool newLast = offset == target.size();
    target.insert(target.begin() + static_cast<std::ptrdiff_t>(offset), slot);
    setChunkOf(slot, id);
    ++size_;
    if (newLast || !fenceOf)
        refreshFence(id, position, fenceOf);
    if (target.size() <= kMaxChunk) {
        addToSize(position, 1);
        return;
    }
    std::vector<Slot> tail(target.begin() + kMaxChunk / 2, target.end());
    target.resize(kMaxChunk / 2);
    std::uint32_t tailId = newChunk(std::move(tail));
    sequence_.insert(sequence_.begin() + static_cast<std::ptrdiff_t>(position) + 1, tailId);
    if (fenced_) {
        fenceOfChunk_[tailId] = fenceOfChunk_[id];
        fenceOfChunk_[id] = fenceOf(chunks_[id].back());  // newChunk may have moved `target`
    }
    rebuildIndex();
}

Slot RowOrder::erase(std::size_t row, const FenceOf& fenceOf) {
    auto [position, offset] = locate(row);
    std::uint32_t id = sequence_[position];
    std::vector<Slot>& target = chunks_[id];
    Slot slot = target[offset];
    target.erase(target.begin() + static_cast<std::ptrdiff_t>(offset));
    if (chunkOf_[slot] == id)
        chunkOf_[slot] = kNoChunk;
    --size_;
    if (!target.empty()) {
        if (offset == target.size() || !fenceOf)
            refreshFence(id, position, fenceOf);
        addToSize(position, -1);
        return slot;
    }
    fenced_ = fenced_ && fenceOf;
    target.shrink_to_fit();
    freeIds_.push_back(id);
    sequence_.erase(sequence_.begin() + static_cast<std::ptrdiff_t>(position));
    rebuildIndex();
    return slot;
}

void RowOrder::keyChanged(std::size_t row, const FenceOf& fenceOf) {
    auto [position, offset] = locate(row);
    std::uint32_t id = sequence_[position];
    if (offset + 1 == chunks_[id].size())
        refreshFence(id, position, fenceOf);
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

void RowOrder::clear() {
    chunks_.clear();
    freeIds_.clear();
    sequence_.clear();
    positionOf_.clear();
    fenceOfChunk_.clear();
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
