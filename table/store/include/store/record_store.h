#pragma once
// Compact storage for the records of one table or data packet.
//
// A record is a slot: a cell in each field's column, nine bytes (an eight-byte payload
// and a byte that holds the kind of value, whether its text is ASCII and about how long
// it is, so that a scan settles most cells on that byte alone). A text of up to
// eight bytes lives in the payload itself, its length in the tag; a longer one lives in a
// TextArena that the payload names. So a record costs nine bytes a field plus its longer
// texts, with no allocation of its own, and a scan of one field reads its column in slot
// order and reaches the arena only for texts longer than a payload.
// Columns grow by blocks of a number of slots fixed for the store and text by arena blocks, so
// nothing already stored is ever copied to make room; the blocks of a large store are carved
// out of a few regions (BlockPool). A store of many fields takes blocks of fewer slots, so that the
// unfilled ends of its columns' last blocks stay small whatever the number of fields. Slots of
// removed records are reused. The store knows nothing of order; RowOrder arranges slots.
// A cell holds null, a whole number, a double or bytes of text. A column may be given a type
// that those hold in turn (setColumnType): a boolean, a date, a time or an exact decimal of
// the column's scale as a whole number that orders as the values do, bytes as text. get()
// and set() speak the column's type; the other accessors its cells' kinds.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/block_pool.h"
#include "store/text_arena.h"
#include "store/variant.h"

namespace table {

using Slot = std::uint32_t;

class RecordStore {
public:
    // Texts up to this many bytes are held in their cells.
    static constexpr std::size_t kInlineTextLimit = sizeof(std::uint64_t);

    explicit RecordStore(std::size_t fieldCount = 0)
        : fieldCount_(fieldCount),
          blockShift_(blockShiftFor(fieldCount)),
          columns_(fieldCount),
          types_(fieldCount) {}
    RecordStore(const RecordStore& other);
    RecordStore& operator=(const RecordStore& other);
    RecordStore(RecordStore&&) noexcept = default;
    RecordStore& operator=(RecordStore&&) noexcept = default;

    std::size_t fieldCount() const { return fieldCount_; }
    // Records added and not removed.
    std::size_t liveCount() const { return slotCount_ - freeSlots_.size(); }
    // Slots handed out so far, live or free: every live slot is below this.
    std::size_t slotLimit() const { return slotCount_; }

    // Makes the values of column `field` be of `type` (VarType::Null: any of the cells' own
    // kinds), exact decimals with `scale` decimals. Cells already held are read as of that
    // type.
    void setColumnType(std::size_t field, VarType type, int scale = 0) {
        types_[field] = {type, scale};
    }

    // Makes room for `records` records holding `textBytes` bytes of text in all.
    void reserve(std::size_t records, std::size_t textBytes);

    // A new record with every field null.
    Slot add();
    // REQUIRES: `slot` is live. Its slot may be handed out again by add(). The cells keep
    // their values, unread, until then: a delete need not touch them, and the add that
    // reuses the slot writes them anyway.
    void remove(Slot slot) { freeSlots_.push_back(slot); }

    // REQUIRES for all accessors: `slot` is live and `field` < fieldCount().
    void setNull(Slot slot, std::size_t field);
    void setInteger(Slot slot, std::size_t field, std::int64_t value);
    void setFloat(Slot slot, std::size_t field, double value);
    void setString(Slot slot, std::size_t field, std::string_view value);
    void set(Slot slot, std::size_t field, const Variant& value);
    // setString, setInteger and setFloat for a store being filled, inline since a reader calls
    // them for every value: `ascii` tells whether `value` is 7-bit ASCII. REQUIRES: the cell is
    // null, and `value` does not lie in this store's text.
    void appendString(Slot slot, std::size_t field, std::string_view value, bool ascii) {
        if (value.size() <= kInlineTextLimit) {
            fillInline(slot, field, value, ascii);
            return;
        }
        if (value.size() > UINT32_MAX)
            throw std::length_error("A text value is too long");
        std::uint64_t* payloads = columns_[field][slot >> blockShift_];
        payloads[slot & blockMask()] = arena_.append(value);
        tagsOf(payloads)[slot & blockMask()] = arenaTextTag(value.size(), ascii);
    }
    void appendInteger(Slot slot, std::size_t field, std::int64_t value) {
        fill(slot, field, static_cast<std::uint64_t>(value), VarType::Integer, false);
    }
    void appendFloat(Slot slot, std::size_t field, double value) {
        fill(slot, field, std::bit_cast<std::uint64_t>(value), VarType::Float, false);
    }

    // The kind of the cell: Null, Integer, Float or String, whatever the column's type.
    VarType kind(Slot slot, std::size_t field) const {
        return static_cast<VarType>(tag(slot, field) & kKindMask);
    }
    // REQUIRES: kind() is the matching type.
    std::int64_t integer(Slot slot, std::size_t field) const;
    double real(Slot slot, std::size_t field) const;
    // The view stays valid until the cell changes or the store is destroyed.
    std::string_view string(Slot slot, std::size_t field) const {
        const std::uint64_t* payloads = columns_[field][slot >> blockShift_];
        std::size_t index = slot & blockMask();
        std::uint8_t t = tagsOf(payloads)[index];
        if ((t & kInline) != 0)
            return {reinterpret_cast<const char*>(&payloads[index]), inlineLength(t)};
        return arena_.view(payloads[index]);
    }
    // Byte length of a string cell's text.
    std::size_t textLength(Slot slot, std::size_t field) const {
        std::uint8_t t = tag(slot, field);
        return (t & kInline) != 0 ? inlineLength(t) : arena_.length(payload(slot, field));
    }
    // True when the text of a string cell is 7-bit ASCII.
    bool isAscii(Slot slot, std::size_t field) const { return (tag(slot, field) & kAscii) != 0; }

    // The bytes of a string cell's text in memory order, zero-padded, as one word.
    // REQUIRES: textLength() <= kInlineTextLimit.
    std::uint64_t shortText(Slot slot, std::size_t field) const { return payload(slot, field); }

    // The value, of the column's type. set() takes a value of it, or of the cells' kinds where
    // the column has no type of its own.
    Variant get(Slot slot, std::size_t field) const;
    // `value`, of column `field`'s type, as the kind its cells hold it in (a date as its
    // whole number, bytes as text): the form in which it compares with the cells.
    Variant cellForm(std::size_t field, const Variant& value) const;

    // Blocks of slots, for a scan split among threads: each column holds blockCount() blocks
    // of blockSlots() slots, the last one filled up to slotLimit().
    struct BlockRange {
        std::size_t begin;
        std::size_t end;
    };
    static constexpr BlockRange kAllBlocks = {0, SIZE_MAX};
    std::size_t blockCount() const { return columns_.empty() ? 0 : columns_.front().size(); }
    std::size_t blockSlots() const { return blockMask() + 1; }

    // What a cell's tag, one byte, tells of it: whether it holds text, whether that is ASCII,
    // and the bounds of its length in bytes.
    struct TagSummary {
        bool text;
        bool ascii;
        std::size_t shortest;
        std::size_t longest;
    };
    static TagSummary summarise(std::uint8_t tag) {
        if ((tag & kKindMask) != static_cast<std::uint8_t>(VarType::String))
            return {false, false, 0, 0};
        const std::size_t length = tag >> kInlineLengthShift;
        const bool exact = (tag & kInline) != 0 || length < kLongTextLengthClass;
        return {true, (tag & kAscii) != 0, length, exact ? length : SIZE_MAX};
    }
    // For each tag, true when a scan is to look at a cell with that tag.
    using TagScreen = std::array<bool, 256>;

    // Calls visit(slot, text, ascii) for each slot below slotLimit(), live or free, whose cell
    // in `field` holds text and whose tag `screen` passes, in slot order, with a view of its
    // text and whether it is ASCII. A scan whose screen settles most cells reads one byte of
    // each. The views stay valid while the store is unchanged.
    // Only the slots of blocks `blocks.begin` to `blocks.end` - 1 when told (blockCount()).
    template <class Visit>
    void forEachTextView(std::size_t field, const TagScreen& screen, Visit&& visit,
                         BlockRange blocks = kAllBlocks) const {
        forEachCell(field, blocks, [&](Slot slot, const std::uint64_t& payload, std::uint8_t t) {
            if (screen[t] && (t & kKindMask) == static_cast<std::uint8_t>(VarType::String))
                visit(slot, textOf(payload, t), (t & kAscii) != 0);
        });
    }

    // forEachTextView for a scan that looks at ASCII texts of `length` bytes alone, 9 bytes
    // or more, and at the non-ASCII texts `screen` passes: calls exact(slot, bytes) for each
    // of the first with the address of its text, and visit(slot, text, false) for each of
    // the others. Inline, with one test of the tag for most cells.
    template <class Exact, class Visit>
    void forEachAsciiTextOfLength(std::size_t field, std::size_t length, const TagScreen& screen,
                                  Exact&& exact, Visit&& visit,
                                  BlockRange blocks = kAllBlocks) const {
        const std::uint8_t wanted = arenaTextTag(length, true);
        forEachCell(field, blocks, [&](Slot slot, const std::uint64_t& payload, std::uint8_t t) {
            if (t == wanted) {
                if (const char* text = arena_.textOfLength(payload, length))
                    exact(slot, text);
            } else if (screen[t] && (t & kAscii) == 0 &&
                       (t & kKindMask) == static_cast<std::uint8_t>(VarType::String)) {
                visit(slot, textOf(payload, t), false);
            }
        });
    }

    // Bytes held, for memory accounting.
    std::size_t memoryBytes() const;

private:
    static constexpr std::uint8_t kKindMask = 3;  // a VarType
    static constexpr std::uint8_t kAscii = 4;
    // A string cell whose text is in its payload; the text's length is the tag's high nibble.
    // For a text in the arena, the high nibble is its length up to kLongTextLengthClass, which
    // stands for that length and all longer ones, so that a scan can settle cells on tags.
    static constexpr std::uint8_t kInline = 8;
    static constexpr unsigned kInlineLengthShift = 4;
    static constexpr std::size_t kLongTextLengthClass = 15;
    static std::uint8_t arenaTextTag(std::size_t length, bool ascii) {
        return static_cast<std::uint8_t>(
            static_cast<std::uint8_t>(VarType::String) | (ascii ? kAscii : 0) |
            std::min(length, kLongTextLengthClass) << kInlineLengthShift);
    }

    static std::size_t inlineLength(std::uint8_t tag) { return tag >> kInlineLengthShift; }

    // Calls f(slot, payload, tag) for each slot below slotLimit() in `field`, block by block,
    // in the blocks of `blocks`.
    template <class F>
    void forEachCell(std::size_t field, BlockRange blocks, F&& f) const {
        const Column& column = columns_[field];
        const std::size_t slotsPerBlock = blockMask() + 1;
        for (std::size_t b = blocks.begin; b < std::min(blocks.end, column.size()); ++b) {
            const std::uint64_t* payloads = column[b];
            const std::uint8_t* tags = tagsOf(payloads);
            const std::size_t count = std::min(slotsPerBlock, slotCount_ - b * slotsPerBlock);
            const Slot first = static_cast<Slot>(b * slotsPerBlock);
            for (std::size_t i = 0; i < count; ++i)
                f(static_cast<Slot>(first + i), payloads[i], tags[i]);
        }
    }
    // The text of a string cell of payload `payload` (in its block) and tag `tag`.
    std::string_view textOf(const std::uint64_t& payload, std::uint8_t tag) const {
        if ((tag & kInline) != 0)
            return {reinterpret_cast<const char*>(&payload), inlineLength(tag)};
        return arena_.view(payload);
    }
    // True when a cell with this tag names a text in the arena.
    static bool holdsArenaText(std::uint8_t tag) {
        return (tag & kKindMask) == static_cast<std::uint8_t>(VarType::String) &&
               (tag & kInline) == 0;
    }

    // A block holds the cells of 2^blockShift_ slots of one column: their payloads (integer,
    // double bits, TextRef), then their tags (kind | kAscii). A new block is all null. Blocks
    // live in blocks_, a row of them (one for each column) in one piece.
    using Column = std::vector<std::uint64_t*>;
    // The shift for a store of `fieldCount` fields: blocks of 1024 slots, fewer where the
    // columns' unfilled ends would otherwise hold more than about a million cells.
    static unsigned blockShiftFor(std::size_t fieldCount);
    std::size_t blockMask() const { return (std::size_t{1} << blockShift_) - 1; }
    std::size_t blockBytes() const { return (blockMask() + 1) * (sizeof(std::uint64_t) + 1); }
    std::uint8_t* tagsOf(std::uint64_t* payloads) const {
        return reinterpret_cast<std::uint8_t*>(payloads + blockMask() + 1);
    }
    const std::uint8_t* tagsOf(const std::uint64_t* payloads) const {
        return reinterpret_cast<const std::uint8_t*>(payloads + blockMask() + 1);
    }

    std::uint64_t& payload(Slot slot, std::size_t field) {
        return columns_[field][slot >> blockShift_][slot & blockMask()];
    }
    std::uint64_t payload(Slot slot, std::size_t field) const {
        return columns_[field][slot >> blockShift_][slot & blockMask()];
    }
    std::uint8_t& tag(Slot slot, std::size_t field) {
        return tagsOf(columns_[field][slot >> blockShift_])[slot & blockMask()];
    }
    std::uint8_t tag(Slot slot, std::size_t field) const {
        return tagsOf(columns_[field][slot >> blockShift_])[slot & blockMask()];
    }
    void fill(Slot slot, std::size_t field, std::uint64_t value, VarType kind, bool ascii) {
        std::uint64_t* payloads = columns_[field][slot >> blockShift_];
        payloads[slot & blockMask()] = value;
        tagsOf(payloads)[slot & blockMask()] =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) | (ascii ? kAscii : 0));
    }
    // REQUIRES: value.size() <= kInlineTextLimit, and `value` does not lie in this cell.
    void fillInline(Slot slot, std::size_t field, std::string_view value, bool ascii) {
        std::uint64_t bytes = 0;
        if (!value.empty())
            std::memcpy(&bytes, value.data(), value.size());
        fill(slot, field, bytes, VarType::String, ascii);
        tag(slot, field) |= static_cast<std::uint8_t>(kInline | value.size() << kInlineLengthShift);
    }
    // Makes the cell null, counting its text as dead.
    void forget(Slot slot, std::size_t field);
    // True when enough of the arena is dead that compacting pays for itself.
    bool compactionDue() const;
    void compactArena();

    // Gives every column a new block, all null.
    void addBlockRow();

    std::size_t fieldCount_;
    unsigned blockShift_;

    BlockPool blocks_;  // declared before the columns that point into it
    std::vector<Column> columns_;
    struct ColumnType {
        VarType type = VarType::Null;
        int scale = 0;
    };
    std::vector<ColumnType> types_;
    std::size_t slotCount_ = 0;
    std::vector<Slot> freeSlots_;
    std::size_t clearedFreeSlots_ = 0;  // freeSlots_[i] for i below this hold only nulls
    TextArena arena_;
    std::size_t deadTextBytes_ = 0;
};

}  // namespace table
