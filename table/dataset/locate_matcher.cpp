/*
 * Settles everything about a key once, in the constructor, so that testing a cell stays cheap. The
 * key's null state and the field's type choose a mode, and matches() branches on that mode for
 * each record. Text keys also get a folded form, the lengths a match may have and a screen over
 * cell tags. The matching methods are const and only read this state.
 */
#include "locate_matcher.h"

#include <cstring>
#include <optional>

#include "dataset/locate_options.h"
#include "store/kinds/kind_table.h"
#include "store/value_order.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "text/numbers.h"
#include "text/utf8.h"

namespace table {
namespace {

// True when the field's cells hold numbers: its own, or its values packed into whole numbers.
bool isNumeric(TFieldType type) {
    const CellForm cell = fieldKind(type).kind->cell;
    return cell == CellForm::integer || cell == CellForm::real || cell == CellForm::word;
}

// The key as a number, or null when it is text that is not one.
Variant toNumber(const Variant& key) {
    if (key.type() != VarType::String)
        return key;
    const std::string& text = key.string();
    std::int64_t integer = 0;
    // Whole numbers are tried first because a double cannot hold them all: "9007199254740993"
    // would become 9007199254740992.
    if (parseInt64(text, integer) == NumberStatus::ok)
        return integer;
    double real = 0;
    if (parseDouble(text, real) == NumberStatus::ok)
        return real;
    return {};
}

}  // namespace

LocateMatcher::LocateMatcher(const TFieldDef& field, const Variant& key, unsigned options)
    : caseInsensitive_((options & loCaseInsensitive) != 0),
      partial_((options & loPartialKey) != 0),
      note_(fieldKind(field.DataType).note != NoteText::none),
      wideNote_(fieldKind(field.DataType).note == NoteText::utf16le) {
    if (key.isNull()) {
        mode_ = Mode::Null;
    } else if (isNumeric(field.DataType)) {
        number_ = toNumber(key);
        // Text such as "abc" against a numeric field gives null here, and then no record matches.
        mode_ = number_.isNull() ? Mode::Never : Mode::Number;
    } else {
        mode_ = Mode::Text;
        key_ = key.toString();
        if (caseInsensitive_)
            key_ = isAsciiText(key_) ? toLowerAscii(key_) : foldCase(key_);
        // Taken after folding, which can make a key ASCII: "Straße" folds to "strasse", which the
        // ASCII value "STRASSE" must still match.
        keyIsAscii_ = isAsciiText(key_);
        // Two eight-byte words cover such a key without a gap: for 11 bytes, the head is bytes 0
        // to 7 and the tail 3 to 10.
        twoWordKey_ = keyIsAscii_ && !partial_ && !note_ &&
                      key_.size() > RecordStore::kInlineTextLimit &&
                      key_.size() <= 2 * sizeof(std::uint64_t);
        if (twoWordKey_) {
            std::memcpy(&keyHead_, key_.data(), sizeof keyHead_);
            std::memcpy(&keyTail_, key_.data() + key_.size() - sizeof keyTail_, sizeof keyTail_);
        }
        // A note's bytes are not its text: their length and ASCII tell nothing.
        if (!partial_ && !note_) {
            std::optional<TextLengths> lengths;
            if (caseInsensitive_) {
                lengths = lengthsFoldingTo(key_);
            } else if (key_.size() < kMostFoldLengths) {
                // A longer key leaves lengthsKnown_ false, so length rejects no non-ASCII cell
                // before its text is compared.
                lengths.emplace().set(key_.size());
            }
            lengthsKnown_ = lengths.has_value();
            if (lengths)
                lengths_ = *lengths;
        }
        // Comes last, because mayMatch reads the key, its ASCII flag and the lengths set above.
        for (std::size_t tag = 0; tag < tagScreen_.size(); ++tag) {
            const RecordStore::TagSummary cell =
                RecordStore::summarise(static_cast<std::uint8_t>(tag));
            tagScreen_[tag] = cell.text && (note_ || mayMatch(cell));
        }
    }
}

bool LocateMatcher::mayMatch(const RecordStore::TagSummary& cell) const {
    // ASCII folds to ASCII, keeping lengths, and cannot hold the key's other letters.
    if (cell.ascii && !keyIsAscii_)
        return false;
    if (cell.ascii)
        return partial_ ? cell.longest >= key_.size()
                        : cell.shortest <= key_.size() && key_.size() <= cell.longest;
    if (partial_ || !lengthsKnown_)
        return true;
    // The cap keeps the index inside lengths_. Where even the shortest text exceeds it, the loop
    // is skipped and the tag is rejected.
    const std::size_t longest = std::min(cell.longest, kMostFoldLengths - 1);
    for (std::size_t length = cell.shortest; length <= longest; ++length) {
        if (lengths_[length])
            return true;
    }
    return false;
}

bool LocateMatcher::matches(const RecordStore& store, Slot slot, std::size_t field) const {
    VarType kind = store.kind(slot, field);
    switch (mode_) {
        case Mode::Null:
            return kind == VarType::Null;
        case Mode::Number:
            // A null cell fails the type test, so a key of 0 does not find empty cells.
            return (kind == VarType::Integer || kind == VarType::Float) &&
                   compareKey(number_, store, slot, field) == 0;
        case Mode::Text:
            return kind == VarType::String &&
                   matchesText(store.string(slot, field), store.isAscii(slot, field));
        case Mode::Never:
            return false;
    }
    return false;
}

bool LocateMatcher::matchesText(std::string_view value, bool valueIsAscii) const {
    if (!note_)
        return matchesPlainText(value, valueIsAscii);
    const std::string text = noteAsUtf8(value, wideNote_);
    // ASCII is judged anew on the converted text, since valueIsAscii describes the stored bytes: a
    // UTF-16LE "A" is 41 00, both below 0x80.
    return matchesPlainText(text, isAsciiText(text));
}

bool LocateMatcher::matchesPlainText(std::string_view value, bool valueIsAscii) const {
    auto compare = [this](std::string_view candidate) {
        return partial_ ? candidate.starts_with(key_) : candidate == key_;
    };
    if (!caseInsensitive_)
        return compare(value);
    if (valueIsAscii && !keyIsAscii_)
        return false;  // ASCII folds to ASCII, which cannot hold the key's other letters
    if (valueIsAscii) {
        // ASCII folding keeps lengths, so most records are rejected here.
        if (partial_ ? value.size() < key_.size() : value.size() != key_.size())
            return false;
        // Only the value needs folding, and the length check above keeps value[i] in range. A
        // partial key "ab" accepts "ABc", whose third byte is never read.
        for (std::size_t i = 0; i < key_.size(); ++i) {
            if (toLowerAscii(value[i]) != key_[i])
                return false;
        }
        return true;
    }
    // No length test comes first, as folding can change the byte count: the three-byte Kelvin sign
    // folds to "k".
    return foldedTextMatches(value, key_, partial_);
}

}  // namespace table
