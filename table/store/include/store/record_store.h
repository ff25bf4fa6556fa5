#pragma once
// Compact storage for the records of one table or data packet.
//
// A record is a slot: one 16-byte cell in each field's column. Text lives in one
// append-only arena that cells point into, so a record costs 16 bytes a field plus its
// text, with no allocation of its own; a scan of one field reads one dense column. Slots of removed
// records are reused. The store knows nothing of order; RowOrder arranges slots.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/variant.h"

namespace table {

using Slot = std::uint32_t;

class RecordStore {
public:
    explicit RecordStore(std::size_t fieldCount = 0)
        : fieldCount_(fieldCount), columns_(fieldCount) {}

    std::size_t fieldCount() const { return fieldCount_; }
    // Records added and not removed.
    std::size_t liveCount() const { return slotCount() - freeSlots_.size(); }
    // Slots handed out so far, live or free: every live slot is below this.
    std::size_t slotLimit() const { return slotCount_; }

    // Makes room for `records` records holding `textBytes` bytes of text in all.
    void reserve(std::size_t records, std::size_t textBytes);

    // A new record with every field null.
    Slot add();
    // REQUIRES: `slot` is live. Its slot may be handed out again by add().
    void remove(Slot slot);

    // REQUIRES for all accessors: `slot` is live and `field` < fieldCount().
    void setNull(Slot slot, std::size_t field);
    void setInteger(Slot slot, std::size_t field, std::int64_t value);
    void setFloat(Slot slot, std::size_t field, double value);
    void setString(Slot slot, std::size_t field, std::string_view value);
    void set(Slot slot, std::size_t field, const Variant& value);
    // setString for a store being filled: `ascii` tells whether `value` is 7-bit ASCII.
    // REQUIRES: the cell is null and `value` does not lie in this store's text.
    void appendString(Slot slot, std::size_t field, std::string_view value, bool ascii);

    VarType kind(Slot slot, std::size_t field) const {
        return static_cast<VarType>(cell(slot, field).kind);
    }
    // REQUIRES: kind() is the matching type.
    std::int64_t integer(Slot slot, std::size_t field) const;
    double real(Slot slot, std::size_t field) const;
    std::string_view string(Slot slot, std::size_t field) const;
    // Byte length of a string cell's text.
    std::size_t textLength(Slot slot, std::size_t field) const { return cell(slot, field).length; }
    // True when the text of a string cell is 7-bit ASCII.
    bool isAscii(Slot slot, std::size_t field) const { return cell(slot, field).ascii != 0; }

    Variant get(Slot slot, std::size_t field) const;

    // A compact copy holding the records of `slots`, the record of slots[i] in slot i.
    RecordStore copyInOrder(const std::vector<Slot>& slots) const;

    // Bytes held, for memory accounting.
    std::size_t memoryBytes() const;

private:
    struct Cell {
        std::uint64_t payload = 0;  // integer, double bits, or text offset in the arena
        std::uint32_t length = 0;   // text length in bytes
        std::uint8_t kind = 0;      // a VarType
        std::uint8_t ascii = 0;
    };
    static_assert(sizeof(Cell) == 16);

    std::size_t slotCount() const { return slotCount_; }
    Cell& cell(Slot slot, std::size_t field) { return columns_[field][slot]; }
    const Cell& cell(Slot slot, std::size_t field) const { return columns_[field][slot]; }
    void forget(Cell& cell);
    void compactArena();

    std::size_t fieldCount_;
    std::vector<std::vector<Cell>> columns_;  // columns_[field][slot]
    std::size_t slotCount_ = 0;
    std::vector<Slot> freeSlots_;
    std::string arena_;
    std::size_t deadTextBytes_ = 0;
};

}  // namespace table
