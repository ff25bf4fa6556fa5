#pragma once
// Decides, record by record, whether a field's value equals a locate key.
//
// Case-blind comparison is Unicode full case folding: the key is folded once, each value
// as it is compared, without allocating. Most records are settled on their cell alone: a
// whole-value key passes over every text whose length no text folding to the key has
// (lengthsFoldingTo), ASCII text never matches a key that folds to other letters, and ASCII
// text of up to a cell's bytes is compared in the cell. So a search over a million records
// reads few texts and stays within a few milliseconds.

#include <cstdint>
#include <string>

#include "store/field_defs.h"
#include "store/record_store.h"
#include "store/variant.h"
#include "text/ascii.h"
#include "text/fold_lengths.h"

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

    // What a text cell of `length` bytes, ASCII or not, tells of a match without its text.
    enum class Screen { no, yes, readText };
    Screen screenTextCell(const RecordStore& store, Slot slot, std::size_t field,
                          std::size_t length, bool ascii) const {
        // ASCII folds to ASCII: it cannot hold the key's other letters.
        if (ascii && !keyIsAscii_)
            return Screen::no;
        if (partial_)
            return Screen::readText;
        if (lengthsKnown_ && (length >= kMostFoldLengths || !lengths_[length]))
            return Screen::no;
        if (!ascii)
            return Screen::readText;
        // ASCII folding keeps lengths.
        if (length != key_.size())
            return Screen::no;
        if (length > RecordStore::kInlineTextLimit)
            return Screen::readText;
        std::uint64_t word = store.shortText(slot, field);
        return (caseInsensitive_ ? toLowerAsciiWord(word) : word) == keyWord_ ? Screen::yes
                                                                              : Screen::no;
    }

    // matches() for a text cell, given its text.
    bool matchesText(std::string_view value, bool valueIsAscii) const;

    // matches() for a text cell of `length` bytes, ASCII or not.
    bool matchesTextCell(const RecordStore& store, Slot slot, std::size_t field, std::size_t length,
                         bool ascii) const {
        switch (screenTextCell(store, slot, field, length, ascii)) {
            case Screen::no:
                return false;
            case Screen::yes:
                return true;
            case Screen::readText:
                break;
        }
        return matchesText(store.string(slot, field), ascii);
    }

private:
    bool matchesFully(const RecordStore& store, Slot slot, std::size_t field) const;

    enum class Mode { Null, Number, Text, Never } mode_;
    bool caseInsensitive_;
    bool partial_;
    std::string key_;  // the key as text (folded when case-insensitive)
    bool keyIsAscii_ = true;
    std::uint64_t keyWord_ = 0;  // an ASCII key of up to kInlineTextLimit bytes, zero-padded
    bool lengthsKnown_ = false;  // for a whole-value key not too long for `lengths_`:
    TextLengths lengths_;        // the only lengths a matching text may have
    Variant number_;             // the key as a number, for numeric fields
};

}  // namespace table
