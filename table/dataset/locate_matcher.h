#pragma once
// Decides, record by record, whether a field's value equals a locate key.
//
// Case-blind comparison is Unicode full case folding: the key is folded once, each value
// as it is compared, without allocating. Most records are settled on their cell's tag alone
// (tagScreen): a whole-value key passes over every text whose length no text folding to the
// key has (lengthsFoldingTo), and ASCII text never matches a key that folds to other letters.
// An ASCII text of a key's length is settled on two words of it (twoWordKey). So a search
// over a million records reads little more than the texts it cannot pass over unread.
// A note is compared as its text, whatever encoding its bytes are in (noteAsUtf8).

#include <cstdint>
#include <cstring>
#include <optional>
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

    bool matches(const RecordStore& store, Slot slot, std::size_t field) const;

    // True when only text cells can match, so that a scan may visit those alone.
    bool matchesOnlyText() const { return mode_ == Mode::Text; }
    // For a key that matchesOnlyText: true for the tags of the cells that may match.
    const RecordStore::TagScreen& tagScreen() const { return tagScreen_; }

    // A whole-value ASCII key of 9 to 16 bytes, as two words that overlap where it is shorter
    // than 16: its first eight bytes and its last eight (folded when case-insensitive). An
    // ASCII text of the key's length matches it when its two words, folded alike, are these.
    struct TwoWordKey {
        std::size_t length;
        std::uint64_t head;
        std::uint64_t tail;
        bool caseInsensitive;
    };
    std::optional<TwoWordKey> twoWordKey() const {
        if (!twoWordKey_)
            return std::nullopt;
        return TwoWordKey{key_.size(), keyHead_, keyTail_, caseInsensitive_};
    }

    // matches() for a text cell, given its text.
    bool matchesText(std::string_view value, bool valueIsAscii) const;

    // matchesText, inline for a scan of every cell that its tag does not settle.
    bool matchesTextFast(std::string_view value, bool valueIsAscii) const {
        if (valueIsAscii && twoWordKey_) {
            // ASCII folds to ASCII and keeps lengths.
            return value.size() == key_.size() && wordMatches(value.data(), keyHead_) &&
                   wordMatches(value.data() + value.size() - sizeof(std::uint64_t), keyTail_);
        }
        if (!partial_ && lengthsKnown_ &&
            (value.size() >= kMostFoldLengths || !lengths_[value.size()]))
            return false;
        return matchesText(value, valueIsAscii);
    }

private:
    // True when the eight ASCII bytes at `bytes` match `keyWord`.
    bool wordMatches(const char* bytes, std::uint64_t keyWord) const {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return (caseInsensitive_ ? toLowerAsciiWord(word) : word) == keyWord;
    }
    // True when a text cell of the tag `cell` sums up may match.
    bool mayMatch(const RecordStore::TagSummary& cell) const;
    // matchesText for text the cell holds as it is.
    bool matchesPlainText(std::string_view value, bool valueIsAscii) const;

    enum class Mode { Null, Number, Text, Never } mode_;
    bool caseInsensitive_;
    bool partial_;
    // A note's bytes, which are compared as their text: UTF-16LE for a wide one.
    bool note_ = false;
    bool wideNote_ = false;
    std::string key_;  // the key as text (folded when case-insensitive)
    bool keyIsAscii_ = true;
    // For a whole-value ASCII key of 9 to 16 bytes (twoWordKey_): its first and its last eight.
    bool twoWordKey_ = false;
    std::uint64_t keyHead_ = 0;
    std::uint64_t keyTail_ = 0;
    bool lengthsKnown_ = false;  // for a whole-value key not too long for `lengths_`:
    TextLengths lengths_;        // the only lengths a matching text may have
    Variant number_;             // the key as a number, for numeric fields
    RecordStore::TagScreen tagScreen_{};
};

}  // namespace table
