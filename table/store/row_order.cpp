#include "store/row_order.h"

namespace table {

std::pair<std::size_t, std::size_t> RowOrder::locate(std::size_t row) const {
    // The last chunk starting at or before `row`.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), row);
    std::size_t chunk = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return {chunk, row - starts_[chunk]};
}

Slot RowOrder::at(std::size_t row) const {
    auto [chunk, offset] = locate(row);
    return chunks_[chunk][offset];
}

void RowOrder::insert(std::size_t row, Slot slot) {
    if (chunks_.empty()) {
        chunks_.push_back({slot});
        starts_.push_back(0);
        size_ = 1;
        return;
    }
    auto [chunk, offset] =
        row == size_ ? std::pair{chunks_.size() - 1, chunks_.back().size()} : locate(row);
    auto& target = chunks_[chunk];
    target.insert(target.begin() + static_cast<std::ptrdiff_t>(offset), slot);
    ++size_;
    if (target.size() > kMaxChunk) {
        std::vector<Slot> tail(target.begin() + kMaxChunk / 2, target.end());
        target.resize(kMaxChunk / 2);
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(tail));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, 0);
    }
    renumberFrom(chunk);
}

Slot RowOrder::erase(std::size_t row) {
    auto [chunk, offset] = locate(row);
    auto& target = chunks_[chunk];
    Slot slot = target[offset];
    target.erase(target.begin() + static_cast<std::ptrdiff_t>(offset));
    --size_;
    if (target.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(chunk));
    }
    renumberFrom(chunk);
    return slot;
}

void RowOrder::renumberFrom(std::size_t chunk) {
    for (std::size_t i = chunk; i < chunks_.size(); ++i) {
        starts_[i] = i == 0 ? 0 : starts_[i - 1] + chunks_[i - 1].size();
    }
}

void RowOrder::assign(const std::vector<Slot>& slots) {
    clear();
    // Chunks start three-quarters full so that inserts rarely split them at once.
    constexpr std::size_t fill = kMaxChunk * 3 / 4;
    for (std::size_t begin = 0; begin < slots.size(); begin += fill) {
        std::size_t end = std::min(slots.size(), begin + fill);
        starts_.push_back(begin);
        chunks_.emplace_back(slots.begin() + static_cast<std::ptrdiff_t>(begin),
                             slots.begin() + static_cast<std::ptrdiff_t>(end));
    }
    size_ = slots.size();
}

void RowOrder::clear() {
    chunks_.clear();
    starts_.clear();
    size_ = 0;
}

std::vector<Slot> RowOrder::toVector() const {
    std::vector<Slot> slots;
    slots.reserve(size_);
    forEach([&](Slot s) { slots.push_back(s); });
    return slots;
}

}  // namespace table
