#include "store/key_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "store/value_order.h"

namespace table {
namespace {

// The first bytes of a text as numbers that compare as the bytes do, zero-padded: most
// comparisons of a sort end here, in the entries themselves, without reading the text.
constexpr std::size_t kPrefixWords = 5;  // 40 bytes: a name of 20 Cyrillic letters
constexpr std::size_t kPrefixBytes = kPrefixWords * 8;

// Everything a comparison needs but the text past the prefix, so that comparisons of equal
// prefixes (common: names repeat) read no record.
struct Entry {
    std::array<std::uint64_t, kPrefixWords> prefix;
    std::uint32_t length;    // of the text in bytes, at most UINT32_MAX
    std::uint32_t position;  // in the given order: the slot, and stability
};

Entry makeEntry(std::string_view text, std::uint32_t position) {
    Entry entry{{}, static_cast<std::uint32_t>(text.size()), position};
    unsigned char bytes[kPrefixBytes] = {};
    std::memcpy(bytes, text.data(), std::min(text.size(), kPrefixBytes));
    for (std::size_t w = 0; w < kPrefixWords; ++w) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b)
            word = word << 8 | bytes[w * 8 + b];
        entry.prefix[w] = word;
    }
    return entry;
}

}  // namespace

void stableSortByKey(const RecordStore& store, std::size_t field, std::vector<Slot>& slots) {
    bool allText = std::all_of(slots.begin(), slots.end(),
                               [&](Slot s) { return store.kind(s, field) == VarType::String; });
    if (!allText) {
        std::stable_sort(slots.begin(), slots.end(),
                         [&](Slot a, Slot b) { return compareSlots(store, a, b, field) < 0; });
        return;
    }
    std::vector<Entry> entries;
    entries.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i)
        entries.push_back(makeEntry(store.string(slots[i], field), static_cast<std::uint32_t>(i)));
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        for (std::size_t w = 0; w < kPrefixWords; ++w) {
            if (a.prefix[w] != b.prefix[w])
                return a.prefix[w] < b.prefix[w];
        }
        if (a.length > kPrefixBytes && b.length > kPrefixBytes) {
            int c = store.string(slots[a.position], field)
                        .substr(kPrefixBytes)
                        .compare(store.string(slots[b.position], field).substr(kPrefixBytes));
            if (c != 0)
                return c < 0;
        } else if (a.length != b.length) {
            // Equal prefixes and one text within its prefix: that one is a prefix of the other.
            return a.length < b.length;
        }
        return a.position < b.position;
    });
    std::vector<Slot> given = slots;
    for (std::size_t i = 0; i < entries.size(); ++i)
        slots[i] = given[entries[i].position];
}

}  // namespace table
