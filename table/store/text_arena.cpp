#include "store/text_arena.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace table {

TextArena::TextArena(const TextArena& other)
    : sizes_(other.sizes_),
      capacities_(other.capacities_),
      filling_(other.filling_),
      size_(other.size_) {
    blocks_.reserve(other.blocks_.size());
    for (std::size_t b = 0; b < other.blocks_.size(); ++b) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacities_[b]));
        std::memcpy(blocks_[b].get(), other.blocks_[b].get(), sizes_[b]);
    }
}

TextArena& TextArena::operator=(const TextArena& other) {
    if (this != &other)
        *this = TextArena(other);
    return *this;
}

TextRef TextArena::newBlock(std::string_view text, std::size_t blockBytes) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockBytes));
    sizes_.push_back(text.size());
    capacities_.push_back(blockBytes);
    std::memcpy(blocks_.back().get(), text.data(), text.size());
    std::uint64_t length = std::min<std::uint64_t>(text.size(), kLengthMask);
    return (std::uint64_t{blocks_.size() - 1} << kBlockShift) | length;
}

TextRef TextArena::append(std::string_view text) {
    size_ += text.size();
    if (text.empty())
        return 0;
    if (text.size() > kSharedTextLimit)
        return newBlock(text, text.size());
    if (filling_ == SIZE_MAX || sizes_[filling_] + text.size() > kBlockBytes) {
        filling_ = blocks_.size();
        return newBlock(text, kBlockBytes);
    }
    std::size_t offset = sizes_[filling_];
    std::memcpy(blocks_[filling_].get() + offset, text.data(), text.size());
    sizes_[filling_] += text.size();
    return (std::uint64_t{filling_} << kBlockShift) | (std::uint64_t{offset} << kOffsetShift) |
           text.size();
}

bool TextArena::holds(std::string_view text) const {
    std::less<const char*> before;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const char* begin = blocks_[b].get();
        if (!before(text.data(), begin) && before(text.data(), begin + sizes_[b]))
            return true;
    }
    return false;
}

std::size_t TextArena::memoryBytes() const {
    std::size_t bytes = blocks_.capacity() * sizeof(blocks_[0]) +
                        (sizes_.capacity() + capacities_.capacity()) * sizeof(std::size_t);
    for (std::size_t capacity : capacities_)
        bytes += capacity;
    return bytes;
}

}  // namespace table
