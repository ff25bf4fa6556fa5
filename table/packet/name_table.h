#pragma once
// NameTable is a set of distinct names, each numbered in the order it was added, that finds a
// name in constant time: the lists of a table file (fields, index names, parameters of other
// programs) that a hand-made file can make hundreds of thousands long. It keeps its own copy
// of the names, all in one buffer, and finds them by open addressing in an array of slots that
// each hold a name's whole hash beside its number; a probe compares hashes and reads a name
// only where they are equal. Adding a name allocates nothing of its own: after reserve() for
// the count, only the buffer of the names' text grows. At most 2^31 names.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace table {

#if defined(CONTACTS_WITHOUT_NAME_TABLE_PREFETCH)
inline constexpr bool kNameTablesPrefetch = false;  // for the A/B figure alone
#else
inline constexpr bool kNameTablesPrefetch = true;
#endif

class NameTable {
public:
    static constexpr std::size_t kAbsent = SIZE_MAX;

    // Makes room for `count` names in all, so that adding them never grows the slots again.
    void reserve(std::size_t count) {
        if (count > kMostNames)
            throw std::length_error("a name table holds at most 2^31 names");
        ends_.reserve(count);
        std::size_t capacity = kSmallest;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }

    // Starts loading the slot where `name` would be found, when the table is large enough to
    // have left the processor's caches, so that a find or insert of it soon after need not
    // wait for the memory.
    void prefetch(std::string_view name) const {
        if (kNameTablesPrefetch && ends_.size() >= kPrefetchedFrom)
            __builtin_prefetch(&slots_[hashOf(name) & mask()]);
    }

    // The number of `name`, kAbsent when the table does not hold it.
    std::size_t find(std::string_view name) const {
        if (slots_.empty())
            return kAbsent;
        const std::uint32_t hash = hashOf(name);
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            const Slot& slot = slots_[at];
            if (slot.number == 0)
                return kAbsent;
            if (slot.hash == hash && nameAt(slot.number - 1) == name)
                return slot.number - 1;
        }
    }
    bool contains(std::string_view name) const { return find(name) != kAbsent; }

    // Adds `name` as number size() and returns {size(), true}, or, when the table already
    // holds it, returns {its number, false} and adds nothing.
    std::pair<std::size_t, bool> insert(std::string_view name) {
        if (2 * (ends_.size() + 1) > slots_.size())
            reserve(std::max<std::size_t>(2 * ends_.size(), 1));
        const std::uint32_t hash = hashOf(name);
        std::size_t at = hash & mask();
        for (;; at = (at + 1) & mask()) {
            const Slot& slot = slots_[at];
            if (slot.number == 0)
                break;
            if (slot.hash == hash && nameAt(slot.number - 1) == name)
                return {slot.number - 1, false};
        }
        text_.append(name);
        ends_.push_back(text_.size());
        slots_[at] = {hash, static_cast<std::uint32_t>(ends_.size())};
        return {ends_.size() - 1, true};
    }

    std::size_t size() const { return ends_.size(); }
    // The name numbered `number`. REQUIRES: number < size().
    std::string_view nameAt(std::size_t number) const {
        const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
        return std::string_view(text_).substr(begin, ends_[number] - begin);
    }

private:
    static constexpr std::size_t kSmallest = 16;
    // Tables of fewer names (16 KB of slots) stay in the caches of any recent processor.
    static constexpr std::size_t kPrefetchedFrom = 1024;
    static constexpr std::size_t kMostNames = std::size_t{1} << 31;
    // A name's hash and its number plus one; number 0 marks an empty slot.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t number = 0;
    };

    static std::uint32_t hashOf(std::string_view name) {
        const std::size_t hash = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    std::size_t mask() const { return slots_.size() - 1; }

    // Moves every name into `capacity` slots, placed by the hash each slot keeps.
    void rehash(std::size_t capacity) {
        std::vector<Slot> slots(capacity);
        const std::size_t newMask = capacity - 1;
        for (const Slot& slot : slots_) {
            if (slot.number == 0)
                continue;
            std::size_t at = slot.hash & newMask;
            while (slots[at].number != 0)
                at = (at + 1) & newMask;
            slots[at] = slot;
        }
        slots_ = std::move(slots);
    }

    std::string text_;               // the names, one after another
    std::vector<std::size_t> ends_;  // per name: where it ends in text_
    std::vector<Slot> slots_;        // empty, or a power of two at least twice size()
};

}  // namespace table
