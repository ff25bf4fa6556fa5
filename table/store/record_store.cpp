#include "store/record_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "store/date_time_codec.h"
#include "store/decimal_codec.h"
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

// The whole number a cell holds for `value`, a boolean, a date, a time, a date and time or an
// exact decimal, in a column of `scale` decimals; the one form set() and cellForm() share, so
// that a key compares with the cells as it would be stored.
std::int64_t packedWord(const Variant& value, int scale) {
    namespace dt = date_time_codec;
    switch (value.type()) {
        case VarType::Boolean:
            return value.boolean() ? 1 : 0;
        case VarType::Date:
            return dt::packDate(value.date());
        case VarType::Time:
            return dt::packTime(value.time());
        case VarType::DateTime:
            return dt::packDateTime(value.dateTime());
        case VarType::Decimal: {
            Decimal scaled;
            if (!decimal_codec::rescale(value.decimal(), scale, scaled))
                throw std::invalid_argument("A decimal does not fit its column's scale");
            return scaled.unscaled;
        }
        default:
            throw std::logic_error("Not a kind a cell packs into a whole number");
    }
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
    switch (value.type()) {
        case VarType::Null:
            setNull(slot, field);
            break;
        case VarType::Integer:
            setInteger(slot, field, value.integer());
            break;
        case VarType::Float:
            setFloat(slot, field, value.real());
            break;
        case VarType::String:
            setString(slot, field, value.string());
            break;
        case VarType::Boolean:
        case VarType::Date:
        case VarType::Time:
        case VarType::DateTime:
        case VarType::Decimal:
            setInteger(slot, field, packedWord(value, types_[field].scale));
            break;
        case VarType::Bytes:
            setString(slot, field, value.bytes().data);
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
    namespace dt = date_time_codec;
    const ColumnType& column = types_[field];
    switch (kind(slot, field)) {
        case VarType::Null:
            return {};
        case VarType::Integer: {
            const std::int64_t word = integer(slot, field);
            switch (column.type) {
                case VarType::Boolean:
                    return word != 0;
                case VarType::Date:
                    return dt::unpackDate(word);
                case VarType::Time:
                    return dt::unpackTime(word);
                case VarType::DateTime:
                    return dt::unpackDateTime(word);
                case VarType::Decimal:
                    return Decimal{word, column.scale};
                default:
                    return word;
            }
        }
        case VarType::Float:
            return real(slot, field);
        case VarType::String:
            if (column.type == VarType::Bytes)
                return Bytes{std::string(string(slot, field))};
            return string(slot, field);
        default:
            return {};
    }
}

bool RecordStore::packsIntoWholeNumber(VarType type) {
    switch (type) {
        case VarType::Boolean:
        case VarType::Date:
        case VarType::Time:
        case VarType::DateTime:
        case VarType::Decimal:
            return true;
        default:
            return false;
    }
}

Variant RecordStore::cellForm(std::size_t field, const Variant& value) const {
    if (packsIntoWholeNumber(value.type()))
        return packedWord(value, types_[field].scale);
    if (value.type() == VarType::Bytes)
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
