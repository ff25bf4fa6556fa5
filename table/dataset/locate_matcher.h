#pragma once
// Decides, record by record, whether a field's value equals a locate key.
//
// Case-blind comparison is Unicode full case folding: the key is folded once, each value
// as it is compared, without allocating. ASCII text against an ASCII key takes a fast path
// that rejects on length alone, and ASCII text never matches a key that folds to other
// letters, so a search over a million records stays within a few milliseconds.

#include <cstdint>
#include <string>

#include "store/field_defs.h"
#include "store/record_store.h"
#include "store/variant.h"
#include "text/ascii.h"

namespace table {

class LocateMatcher {
public:
    // `options` are TLocateOption flags (loCaseInsensitive, loPartialKey). REQUIRES: a key
    // for a field whose cells pack its values into whole numbers is in that form
    // (RecordStore::cellForm).
    LocateMatcher(const TFieldDef& field, const Variant& key, unsigned options);

    bool matches(const RecordStore& store, Slot slot, std::size_t field) const {
        if (mode_ == Mode::Text && store.kind(slot, field) == VarType::String)
            return matchesTextCell(store, slot, field, store.textLength(slot, field),
                                   store.isAscii(slot, field));
        return matchesFully(store, slot, field);
    }

    // True when only text cells can match, so that a scan may visit those alone.
    bool matchesOnlyText() const { return mode_ == Mode::Text; }

    // matches() for a cell holding text of `length` bytes, ASCII or not. Most records of a
    // search are settled here from the cell alone, without a call.
    bool matchesTextCell(const RecordStore& store, Slot slot, std::size_t field, std::size_t length,
                         bool ascii) const {
        if (ascii) {
            // ASCII folds to ASCII: it cannot hold the key's other letters.
            if (!keyIsAscii_)
                return false;
            if (!partial_) {
                // ASCII folding keeps lengths.
                if (length != key_.size())
                    return false;
                if (length <= RecordStore::kInlineTextLimit) {
                    std::uint64_t word = store.shortText(slot, field);
                    return (caseInsensitive_ ? toLowerAsciiWord(word) : word) == keyWord_;
                }
                return asciiEquals(store.string(slot, field));
            }
        }
        return matchesFully(store, slot, field);
    }

private:
    bool matchesFully(const RecordStore& store, Slot slot, std::size_t field) const;
    bool matchesText(std::string_view value, bool valueIsAscii) const;
    // REQUIRES: the key is ASCII and as long as `value`, which is ASCII.
    bool asciiEquals(std::string_view value) const {
        if (!caseInsensitive_)
            return value == key_;
        for (std::size_t i = 0; i < key_.size(); ++i) {
            char c = value[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != key_[i])
                return false;
        }
        return true;
    }

    enum class Mode { Null, Number, Text, Never } mode_;
    bool caseInsensitive_;
    bool partial_;
    std::string key_;  // the key as text (folded when case-insensitive)
    bool keyIsAscii_ = true;
    std::uint64_t keyWord_ = 0;  // an ASCII key of up to kInlineTextLimit bytes, zero-padded
    Variant number_;             // the key as a number, for numeric fields
};

}  // namespace table
