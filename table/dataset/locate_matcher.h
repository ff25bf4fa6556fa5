#pragma once
// Decides, record by record, whether a field's value equals a locate key.
//
// Case-blind comparison is Unicode full case folding; ASCII text against an ASCII key takes
// a fast path that needs no folding and rejects on length alone, so a search over a million
// records stays within a few milliseconds.

#include <string>

#include "store/field_defs.h"
#include "store/record_store.h"
#include "store/variant.h"

namespace table {

class LocateMatcher {
public:
    // `options` are TLocateOption flags (loCaseInsensitive, loPartialKey).
    LocateMatcher(const TFieldDef& field, const Variant& key, unsigned options);

    bool matches(const RecordStore& store, Slot slot, std::size_t field) const {
        // Most records of a search are rejected here, without a call: ASCII text of another
        // length cannot equal an ASCII key, whatever the case.
        if (wholeAsciiKey_ && store.kind(slot, field) == VarType::String &&
            store.isAscii(slot, field) && store.textLength(slot, field) != key_.size()) {
            return false;
        }
        return matchesFully(store, slot, field);
    }

private:
    bool matchesFully(const RecordStore& store, Slot slot, std::size_t field) const;
    bool matchesText(std::string_view value, bool valueIsAscii) const;

    enum class Mode { Null, Number, Text, Never } mode_;
    bool caseInsensitive_;
    bool partial_;
    std::string key_;  // the key as text (folded when case-insensitive)
    bool keyIsAscii_ = true;
    bool wholeAsciiKey_ = false;  // a whole-value text search for an ASCII key
    Variant number_;              // the key as a number, for numeric fields
};

}  // namespace table
