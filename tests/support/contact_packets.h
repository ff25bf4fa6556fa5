/*
 * Test rows travel from ContactRow through Variant rows into a DataPacket. contactPacket turns
 * missing optionals into default Variants, then packetOf types a store's columns from the field
 * definitions, fills it and records the slots as the packet's order.
 */
#pragma once
// Builds small contact packets for tests: fields ID, Name, Phone, rows in the given order.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "packet/data_packet.h"
#include "schema/contact_table.h"

namespace table {
// Readable values in test failure messages.
inline void PrintTo(const Variant& value, std::ostream* out) {
    *out << (value.isNull() ? std::string("null") : "'" + value.toString() + "'");
}
}  // namespace table

namespace testing_support {

struct ContactRow {
    std::optional<std::int64_t> id;
    std::optional<std::string> name;
    std::optional<std::string> phone;
};

inline table::TFieldDefs contactFields() {
    return schema::contactFieldDefs();
}

// A row shorter than the fields leaves its remaining cells unset; a row must not be longer, since
// its cell index is used as the column index unchecked.
inline table::DataPacket packetOf(table::TFieldDefs fields,
                                  const std::vector<std::vector<table::Variant>>& rows) {
    table::DataPacket packet;
    // Comes first: the store's column count and types below are read from packet.fields, and the
    // parameter is moved from.
    packet.fields = std::move(fields);
    packet.rows = table::RecordStore(packet.fields.size());
    for (std::size_t f = 0; f < packet.fields.size(); ++f) {
        const table::TFieldDef& def = packet.fields[f];
        packet.rows.setColumnType(f, table::valueType(def.DataType), def.Decimals);
    }
    std::vector<table::Slot> order;
    for (const auto& row : rows) {
        table::Slot slot = packet.rows.add();
        for (std::size_t f = 0; f < row.size(); ++f)
            packet.rows.set(slot, f, row[f]);
        // Keeps the slot add() returned, so the order doesn't assume how slots are numbered.
        order.push_back(slot);
    }
    packet.order.assign(order);
    return packet;
}

inline table::DataPacket contactPacket(const std::vector<ContactRow>& rows) {
    std::vector<std::vector<table::Variant>> values;
    for (const auto& row : rows) {
        // Position decides the column, so these follow the field order; an empty string remains a
        // string, unlike nullopt.
        values.push_back({row.id ? table::Variant(*row.id) : table::Variant(),
                          row.name ? table::Variant(*row.name) : table::Variant(),
                          row.phone ? table::Variant(*row.phone) : table::Variant()});
    }
    return packetOf(contactFields(), values);
}

}  // namespace testing_support
