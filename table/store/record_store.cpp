#include "store/record_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "store/kinds/kind_table.h"
#include "text/ascii.h"

namespace table {
namespace {

// Compaction runs only when dead text is both large and most of the arena, so its
// linear cost is paid for by the appends that made the garbage.
constexpr std::size_t kMinDeadBytesToCompact = std::size_t{1} << 20;

// Slots per block: as many as keep a column's blocks few in a large table, and as few as
// keep the unfilled ends of the last blocks, one per column, within kMostUnfilledCells for a
// table of many fields and few rows. Never below 8, so that a block's payloads stay aligned.
constexpr unsigned kMostBlockShift = 10;
constexpr unsigned kLeastBlockShift = 3;
constexpr std::size_t kMostUnfilledCells = std::size_t{1} << 20;

constexpr std::uint8_t kindTag(VarType kind) {
    return static_cast<std::uint8_t>(kind);
}

}  // namespace

unsigned RecordStore::blockShiftFor(std::size_t fieldCount) {
    unsigned shift = kMostBlockShift;
    while (shift > kLeastBlockShift && (fieldCount << shift) > kMostUnfilledCells)
        --shift;
    return shift;
}

void RecordStore::addBlockRow() {
    const std::size_t bytes = blockBytes();
    auto* row = static_cast<char*>(blocks_.allocate(bytes * fieldCount_));
    std::memset(row, 0, bytes * fieldCount_);
    for (std::size_t f = 0; f < fieldCount_; ++f)
        columns_[f].push_back(reinterpret_cast<std::uint64_t*>(row + f * bytes));
}

RecordStore::RecordStore(const RecordStore& other)
    : fieldCount_(other.fieldCount_),
      blockShift_(other.blockShift_),
      columns_(other.fieldCount_),
      types_(other.types_),
      slotCount_(other.slotCount_),
      freeSlots_(other.freeSlots_),
      clearedFreeSlots_(other.clearedFreeSlots_),
      arena_(other.arena_),
      deadTextBytes_(other.deadTextBytes_) {
    const std::size_t blockRows = other.columns_.empty() ? 0 : other.columns_.front().size();
    blocks_.reserve(blockRows * fieldCount_ * blockBytes());
    for (std::size_t f = 0; f < fieldCount_; ++f)
        columns_[f].reserve(blockRows);
    for (std::size_t b = 0; b < blockRows; ++b) {
        addBlockRow();
        for (std::size_t f = 0; f < fieldCount_; ++f)
            std::memcpy(columns_[f][b], other.columns_[f][b], blockBytes());
    }
}

RecordStore& RecordStore::operator=(const RecordStore& other) {
    if (this != &other)
        *this = RecordStore(other);
    return *this;
}

void RecordStore::reserve(std::size_t records, std::size_t textBytes) {
    std::size_t blocks = (records >> blockShift_) + 1;
    for (auto& column : columns_)
        column.reserve(blocks);
    if (!columns_.empty() && blocks > columns_.front().size())
        blocks_.reserve((blocks - columns_.front().size()) * fieldCount_ * blockBytes());
    arena_.reserve(textBytes);
}

Slot RecordStore::add() {
    if (!freeSlots_.empty()) {
        Slot slot = freeSlots_.back();
        freeSlots_.pop_back();
        clearedFreeSlots_ = std::min(clearedFreeSlots_, freeSlots_.size());
        for (std::size_t f = 0; f < fieldCount_; ++f)
            forget(slot, f);
        return slot;
    }
    if (slotCount_ >= UINT32_MAX) {
        throw std::length_error("Too many records for one table");
    }
    if ((slotCount_ & blockMask()) == 0)
        addBlockRow();
    return static_cast<Slot>(slotCount_++);
}

void RecordStore::forget(Slot slot, std::size_t field) {
    std::uint8_t& t = tag(slot, field);
    if (holdsArenaText(t))
        deadTextBytes_ += textLength(slot, field);
    t = kindTag(VarType::Null);
    payload(slot, field) = 0;
}

void RecordStore::setNull(Slot slot, std::size_t field) {
    forget(slot, field);
}

void RecordStore::setInteger(Slot slot, std::size_t field, std::int64_t value) {
    forget(slot, field);
    tag(slot, field) = kindTag(VarType::Integer);
    payload(slot, field) = static_cast<std::uint64_t>(value);
}

void RecordStore::setFloat(Slot slot, std::size_t field, double value) {
    forget(slot, field);
    tag(slot, field) = kindTag(VarType::Float);
    payload(slot, field) = std::bit_cast<std::uint64_t>(value);
}

void RecordStore::setString(Slot slot, std::size_t field, std::string_view value) {
    if (value.size() <= kInlineTextLimit) {
        // Copied first: `value` may be this very cell's text.
        std::string copy(value);
        forget(slot, field);
        fillInline(slot, field, copy, isAsciiText(copy));
        return;
    }
    if (value.size() > UINT32_MAX) {
        throw std::length_error("A text value is too long");
    }
    forget(slot, field);
    if (compactionDue()) {
        if (arena_.holds(value)) {
            // Compaction would move the text out from under the view.
            std::string copy(value);
            compactArena();
            setString(slot, field, copy);
            return;
        }
        compactArena();
    }
    // Appending moves nothing, so `value` may lie in the arena.
    payload(slot, field) = arena_.append(value);
    tag(slot, field) = arenaTextTag(value.size(), isAsciiText(value));
}

void RecordStore::set(Slot slot, std::size_t field, const Variant& value) {
    const ValueKind* kind = valueKind(value.type());
    if (kind == nullptr) {
        setNull(slot, field);
        return;
    }
    switch (kind->cell) {
        case CellForm::text:
            setString(slot, field, value.string());
            break;
        case CellForm::bytes:
            setString(slot, field, value.bytes().data);
            break;
        case CellForm::integer:
            setInteger(slot, field, value.integer());
            break;
        case CellForm::real:
            setFloat(slot, field, value.real());
            break;
        case CellForm::word:
            setInteger(slot, field, kind->pack(value, types_[field].scale));
            break;
    }
}

std::int64_t RecordStore::integer(Slot slot, std::size_t field) const {
    return static_cast<std::int64_t>(payload(slot, field));
}

double RecordStore::real(Slot slot, std::size_t field) const {
    return std::bit_cast<double>(payload(slot, field));
}

Variant RecordStore::get(Slot slot, std::size_t field) const {
    const ColumnType& column = types_[field];
    const VarType cell = kind(slot, field);
    if (cell == VarType::Null)
        return {};
    if (cell == VarType::Float)
        return real(slot, field);
    const ValueKind* columnKind = valueKind(column.type);
    if (cell == VarType::Integer) {
        const std::int64_t word = integer(slot, field);
        if (columnKind != nullptr && columnKind->cell == CellForm::word)
            return columnKind->unpack(word, column.scale);
        return word;
    }
    if (columnKind != nullptr && columnKind->cell == CellForm::bytes)
        return Bytes{std::string(string(slot, field))};
    return string(slot, field);
}

Variant RecordStore::cellForm(std::size_t field, const Variant& value) const {
    const ValueKind* kind = valueKind(value.type());
    if (kind != nullptr && kind->cell == CellForm::word)
        return kind->pack(value, types_[field].scale);
    if (kind != nullptr && kind->cell == CellForm::bytes)
        return value.bytes().data;
    return value;
}

bool RecordStore::compactionDue() const {
    // The texts of removed records are not read to be counted: each is taken to be of the
    // average size. Wrong guesses cost at most one compaction per half of the records
    // removed, which stays linear.
    std::size_t uncleared = freeSlots_.size() - clearedFreeSlots_;
    std::size_t dead =
        deadTextBytes_ + uncleared * (arena_.size() / std::max<std::size_t>(slotCount_, 1));
    return dead >= kMinDeadBytesToCompact && dead * 2 > arena_.size();
}

void RecordStore::compactArena() {
    // Free slots still hold their texts; those are dead too.
    for (Slot slot : freeSlots_) {
        for (std::size_t f = 0; f < fieldCount_; ++f)
            forget(slot, f);
    }
    clearedFreeSlots_ = freeSlots_.size();
    TextArena packed;
    packed.reserve(arena_.size() - deadTextBytes_);
    // Record by record, so that a record's texts stay side by side.
    for (Slot slot = 0; slot < slotCount_; ++slot) {
        for (std::size_t f = 0; f < fieldCount_; ++f) {
            if (holdsArenaText(tag(slot, f)))
                payload(slot, f) = packed.append(string(slot, f));
        }
    }
    arena_ = std::move(packed);
    deadTextBytes_ = 0;
}

std::size_t RecordStore::memoryBytes() const {
    std::size_t bytes = freeSlots_.capacity() * sizeof(Slot) + arena_.memoryBytes();
    for (const auto& column : columns_)
        bytes += column.capacity() * sizeof(Column::value_type);
    return bytes + blocks_.bytesHeld();
}

}  // namespace table
