#include "store/record_store.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "text/ascii.h"

namespace table {
namespace {

// Compaction runs only when dead text is both large and most of the arena, so its
// linear cost is paid for by the appends that made the garbage.
constexpr std::size_t kMinDeadBytesToCompact = std::size_t{1} << 20;

}  // namespace

void RecordStore::reserve(std::size_t records, std::size_t textBytes) {
    for (auto& column : columns_)
        column.reserve(records);
    arena_.reserve(textBytes);
}

Slot RecordStore::add() {
    if (!freeSlots_.empty()) {
        Slot slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    if (slotCount() >= UINT32_MAX) {
        throw std::length_error("Too many records for one table");
    }
    Slot slot = static_cast<Slot>(slotCount_++);
    for (auto& column : columns_)
        column.emplace_back();
    return slot;
}

void RecordStore::remove(Slot slot) {
    for (std::size_t f = 0; f < fieldCount_; ++f) {
        forget(cell(slot, f));
    }
    freeSlots_.push_back(slot);
}

void RecordStore::forget(Cell& c) {
    if (c.kind == static_cast<std::uint8_t>(VarType::String)) {
        deadTextBytes_ += c.length;
    }
    c = Cell{};
}

void RecordStore::setNull(Slot slot, std::size_t field) {
    forget(cell(slot, field));
}

void RecordStore::setInteger(Slot slot, std::size_t field, std::int64_t value) {
    Cell& c = cell(slot, field);
    forget(c);
    c.kind = static_cast<std::uint8_t>(VarType::Integer);
    c.payload = static_cast<std::uint64_t>(value);
}

void RecordStore::setFloat(Slot slot, std::size_t field, double value) {
    Cell& c = cell(slot, field);
    forget(c);
    c.kind = static_cast<std::uint8_t>(VarType::Float);
    c.payload = std::bit_cast<std::uint64_t>(value);
}

void RecordStore::setString(Slot slot, std::size_t field, std::string_view value) {
    if (value.size() > UINT32_MAX) {
        throw std::length_error("A text value is too long");
    }
    const char* arenaBegin = arena_.data();
    if (value.data() >= arenaBegin && value.data() < arenaBegin + arena_.size()) {
        // Compaction below would move the text out from under the view.
        std::string copy(value);
        setString(slot, field, copy);
        return;
    }
    forget(cell(slot, field));
    if (deadTextBytes_ >= kMinDeadBytesToCompact && deadTextBytes_ * 2 > arena_.size()) {
        compactArena();
    }
    Cell& c = cell(slot, field);
    c.kind = static_cast<std::uint8_t>(VarType::String);
    c.payload = arena_.size();
    c.length = static_cast<std::uint32_t>(value.size());
    c.ascii = isAsciiText(value) ? 1 : 0;
    arena_.append(value);
}

void RecordStore::appendString(Slot slot, std::size_t field, std::string_view value, bool ascii) {
    if (value.size() > UINT32_MAX) {
        throw std::length_error("A text value is too long");
    }
    Cell& c = cell(slot, field);
    c.kind = static_cast<std::uint8_t>(VarType::String);
    c.payload = arena_.size();
    c.length = static_cast<std::uint32_t>(value.size());
    c.ascii = ascii ? 1 : 0;
    arena_.append(value);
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
    }
}

std::int64_t RecordStore::integer(Slot slot, std::size_t field) const {
    return static_cast<std::int64_t>(cell(slot, field).payload);
}

double RecordStore::real(Slot slot, std::size_t field) const {
    return std::bit_cast<double>(cell(slot, field).payload);
}

std::string_view RecordStore::string(Slot slot, std::size_t field) const {
    const Cell& c = cell(slot, field);
    return std::string_view(arena_).substr(c.payload, c.length);
}

Variant RecordStore::get(Slot slot, std::size_t field) const {
    switch (kind(slot, field)) {
        case VarType::Null:
            return {};
        case VarType::Integer:
            return integer(slot, field);
        case VarType::Float:
            return real(slot, field);
        case VarType::String:
            return string(slot, field);
    }
    return {};
}

void RecordStore::compactArena() {
    std::string packed;
    packed.reserve(arena_.size() - deadTextBytes_);
    for (auto& column : columns_) {
        for (Cell& c : column) {
            if (c.kind == static_cast<std::uint8_t>(VarType::String)) {
                std::uint64_t offset = packed.size();
                packed.append(arena_, c.payload, c.length);
                c.payload = offset;
            }
        }
    }
    arena_ = std::move(packed);
    deadTextBytes_ = 0;
}

RecordStore RecordStore::copyInOrder(const std::vector<Slot>& slots) const {
    RecordStore copy(fieldCount_);
    copy.reserve(slots.size(), arena_.size() - deadTextBytes_);
    copy.slotCount_ = slots.size();
    for (std::size_t f = 0; f < fieldCount_; ++f)
        copy.columns_[f].resize(slots.size());
    // Row by row, so that a record's texts stay side by side in the new arena.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        for (std::size_t f = 0; f < fieldCount_; ++f) {
            Cell c = cell(slots[i], f);
            if (c.kind == static_cast<std::uint8_t>(VarType::String)) {
                std::uint64_t offset = copy.arena_.size();
                copy.arena_.append(arena_, c.payload, c.length);
                c.payload = offset;
            }
            copy.columns_[f][i] = c;
        }
    }
    return copy;
}

std::size_t RecordStore::memoryBytes() const {
    std::size_t bytes = freeSlots_.capacity() * sizeof(Slot) + arena_.capacity();
    for (const auto& column : columns_)
        bytes += column.capacity() * sizeof(Cell);
    return bytes;
}

}  // namespace table
