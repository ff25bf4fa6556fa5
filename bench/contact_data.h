#pragma once
// Synthetic contact tables of a given size for the benchmarks: names spread evenly through
// the alphabet so that new records land in the middle of the order, a few phones "test2".

#include <cstdio>
#include <string>

#include "table/client_dataset.h"
#include "table/contact_table.h"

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
    packet.fields = {{"ID", table::TFieldType::ftAutoInc, 0, table::faReadonly},
                     {"Name", table::TFieldType::ftString, 20, 0},
                     {"Phone", table::TFieldType::ftString, 20, 0}};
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

// Applies the contact table's settings, adds the second sum and opens `records` records.
inline void openContacts(table::TClientDataSet& table, long records) {
    table::applyContactTableSettings(table);
    table::TAggregate& sum = table.Aggregates.Add();
    sum.SetAggregateName("Сумма");
    sum.SetExpression("SUM(ID)");
    sum.SetActive(true);
    table.SetData(contactPacket(records));
    table.Open();
}

}  // namespace bench_support
