#pragma once
// Synthetic contact tables of a given size for the benchmarks: names spread evenly through
// the alphabet so that new records land in the middle of the order, a few phones "test2".

#include <cstdio>
#include <string>

#include "dataset/client_dataset.h"
#include "schema/contact_table.h"

namespace bench_support {

inline std::string contactName(long i) {
    char name[24];
    std::snprintf(name, sizeof name, "Contact %07ld", (i * 7919) % 10000000);
    return name;
}

inline std::string contactPhone(long i) {
    char phone[24];
    std::snprintf(phone, sizeof phone, "+7 900 %03ld-%02ld-%02ld", i / 10000 % 1000, i / 100 % 100,
                  i % 100);
    return phone;
}

// A contact packet of `records` records in file order (not sorted by name).
inline table::DataPacket contactPacket(long records) {
    table::DataPacket packet;
    packet.fields = schema::contactFieldDefs();
    packet.rows = table::RecordStore(3);
    packet.rows.reserve(static_cast<std::size_t>(records), static_cast<std::size_t>(records) * 32);
    std::vector<table::Slot> order;
    order.reserve(static_cast<std::size_t>(records));
    for (long i = 0; i < records; ++i) {
        table::Slot slot = packet.rows.add();
        packet.rows.setInteger(slot, 0, i + 1);
        packet.rows.setString(slot, 1, contactName(i));
        packet.rows.setString(slot, 2, contactPhone(i));
        order.push_back(slot);
    }
    packet.order.assign(order);
    return packet;
}

// Sets the table up as the window does and opens `records` records.
inline void openContacts(table::TClientDataSet& table, long records) {
    schema::setUpContactTable(table);
    table.SetData(contactPacket(records));
    table.Open();
}

}  // namespace bench_support
