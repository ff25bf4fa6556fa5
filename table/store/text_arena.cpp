/*
 * Packs texts into blocks from a pool and hands back a TextRef, one number made of block, offset
 * and length. appendAny() gives a long text a block of its own through newBlock() and adds shorter
 * ones to the block numbered filling_, opening another when the next text does not fit. blocks_,
 * sizes_ and capacities_ run in parallel, indexed by block number.
 */
#include "store/text_arena.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace table {

// Block numbers and offsets stay the same, so a TextRef from the original finds its text here too.
// Each block gets its full capacity, not just its used size, because the copy may go on filling
// the one at filling_.
TextArena::TextArena(const TextArena& other)
    : sizes_(other.sizes_),
      capacities_(other.capacities_),
      filling_(other.filling_),
      size_(other.size_) {
    blocks_.reserve(other.blocks_.size());
    for (std::size_t b = 0; b < other.blocks_.size(); ++b) {
        blocks_.push_back(static_cast<char*>(pool_.allocate(capacities_[b])));
        std::memcpy(blocks_[b], other.blocks_[b], sizes_[b]);
    }
}

TextArena& TextArena::operator=(const TextArena& other) {
    if (this != &other)
        *this = TextArena(other);
    return *this;
}

void TextArena::reserve(std::size_t bytes) {
    // Texts do not straddle blocks, so each block leaves a little unused at its end: a
    // sixty-fourth covers texts of up to a kilobyte. A shortfall only costs a region more.
    std::size_t blocks = (bytes + bytes / 64) / kBlockBytes + 1;
    blocks_.reserve(blocks_.size() + blocks);
    pool_.reserve(blocks * kBlockBytes);
}

TextRef TextArena::newBlock(std::string_view text, std::size_t blockBytes) {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(static_cast<char*>(pool_.allocate(blockBytes)));
    sizes_.push_back(text.size());
    capacities_.push_back(blockBytes);
    std::memcpy(blocks_.back(), text.data(), text.size());
    // A length beyond the mask is clipped, or it would spill into the bits above; sizes_ keeps the
    // full length, as such a block holds one text.
    std::uint64_t length = std::min<std::uint64_t>(text.size(), kLengthMask);
    return (std::uint64_t{blocks_.size() - 1} << kBlockShift) | length;
}

TextRef TextArena::appendAny(std::string_view text) {
    size_ += text.size();
    // No stored text gets the reference 0, since its length bits are not zero.
    if (text.empty())
        return 0;
    if (text.size() > kSharedTextLimit)
        return newBlock(text, text.size());
    // SIZE_MAX means that no shared block has been opened yet.
    if (filling_ == SIZE_MAX || sizes_[filling_] + text.size() > kBlockBytes) {
        filling_ = blocks_.size();
        return newBlock(text, kBlockBytes);
    }
    std::size_t offset = sizes_[filling_];
    std::memcpy(blocks_[filling_] + offset, text.data(), text.size());
    sizes_[filling_] += text.size();
    return (std::uint64_t{filling_} << kBlockShift) | (std::uint64_t{offset} << kOffsetShift) |
           text.size();
}

bool TextArena::holds(std::string_view text) const {
    // std::less orders pointers into unrelated blocks, which the built-in < does not promise.
    std::less<const char*> before;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const char* begin = blocks_[b];
        if (!before(text.data(), begin) && before(text.data(), begin + sizes_[b]))
            return true;
    }
    return false;
}

std::size_t TextArena::memoryBytes() const {
    std::size_t bytes = blocks_.capacity() * sizeof(blocks_[0]) +
                        (sizes_.capacity() + capacities_.capacity()) * sizeof(std::size_t);
    return bytes + pool_.bytesHeld();
}

}  // namespace table
