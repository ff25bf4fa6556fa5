#pragma once
// The text of a record store: append-only, kept in blocks that never move, so appending
// never copies what is already there and never needs room for two copies at once.
//
// A text is named by a TextRef, eight bytes that hold its block, its offset in the block
// and its length, so its length is known without reading the arena. Texts up to
// kSharedTextLimit bytes share blocks of kBlockBytes; a longer one has a block of its own.
// The blocks come from a BlockPool, so a large arena lies in huge pages.
// Nothing is ever freed one text at a time: the owner rebuilds the arena from the texts
// still in use (RecordStore compacts it when most of it is dead).

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "store/block_pool.h"

namespace table {

using TextRef = std::uint64_t;

class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena& other);
    TextArena& operator=(const TextArena& other);
    TextArena(TextArena&&) noexcept = default;
    TextArena& operator=(TextArena&&) noexcept = default;

    static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
    static constexpr std::size_t kSharedTextLimit = kBlockBytes / 4;

    // REQUIRES: text.size() <= UINT32_MAX, and text does not point into this arena.
    TextRef append(std::string_view text) {
        // Inline for the short texts a reader appends by the million, copied in fixed-size
        // moves rather than by a call.
        const std::size_t n = text.size();
        if (n - 1 < kShortText && filling_ != SIZE_MAX && sizes_[filling_] + n <= kBlockBytes) {
            const std::size_t offset = sizes_[filling_];
            copyShort(blocks_[filling_] + offset, text.data(), n);
            sizes_[filling_] = offset + n;
            size_ += n;
            return (TextRef{filling_} << kBlockShift) | (TextRef{offset} << kOffsetShift) | n;
        }
        return appendAny(text);
    }

    std::size_t length(TextRef ref) const {
        std::size_t length = ref & kLengthMask;
        return length == kLengthMask ? sizes_[ref >> kBlockShift] : length;
    }
    // Where the text of `ref` starts when it is `length` bytes long, else null.
    // REQUIRES: 0 < length < kLengthMask.
    const char* textOfLength(TextRef ref, std::size_t length) const {
        if ((ref & kLengthMask) != length)
            return nullptr;
        return blocks_[ref >> kBlockShift] + (ref >> kOffsetShift & kOffsetMask);
    }
    std::string_view view(TextRef ref) const {
        std::size_t size = length(ref);
        if (size == 0)
            return {};
        return {blocks_[ref >> kBlockShift] + (ref >> kOffsetShift & kOffsetMask), size};
    }

    // True when `text` lies in this arena.
    bool holds(std::string_view text) const;
    // Makes room for `bytes` of text in texts of at most kSharedTextLimit bytes.
    void reserve(std::size_t bytes);
    // Bytes taken in, live or dead.
    std::size_t size() const { return size_; }
    // Bytes held, for memory accounting.
    std::size_t memoryBytes() const;

private:
    static constexpr unsigned kOffsetShift = 24;
    static constexpr unsigned kBlockShift = 40;
    static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << 24) - 1;
    static constexpr std::uint64_t kOffsetMask = kBlockBytes - 1;

    static constexpr std::size_t kShortText = 32;

    // Copies the n bytes at `from`, 1 <= n <= kShortText, in two moves of a fixed size that
    // overlap, as much as n allows.
    static void copyShort(char* to, const char* from, std::size_t n) {
        auto two = [&](auto word) {
            constexpr std::size_t size = sizeof word;
            std::memcpy(&word, from, size);
            auto last = word;
            std::memcpy(&last, from + n - size, size);
            std::memcpy(to, &word, size);
            std::memcpy(to + n - size, &last, size);
        };
        if (n >= 16) {
            two(std::array<char, 16>{});
        } else if (n >= 8) {
            two(std::uint64_t{});
        } else if (n >= 4) {
            two(std::uint32_t{});
        } else {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    // append() for any text: an empty or long one, or one that starts a block.
    TextRef appendAny(std::string_view text);
    // Starts a block of `blockBytes` with `text` at its start.
    TextRef newBlock(std::string_view text, std::size_t blockBytes);

    BlockPool pool_;  // holds what blocks_ point to
    std::vector<char*> blocks_;
    std::vector<std::size_t> sizes_;       // bytes used in each block
    std::vector<std::size_t> capacities_;  // bytes allocated for each block
    std::size_t filling_ = SIZE_MAX;       // the shared block being filled, if any
    std::size_t size_ = 0;
};

}  // namespace table
