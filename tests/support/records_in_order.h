#pragma once
// A store's records copied into a fresh store in a chosen order, for tests and benchmarks that
// need a table whose slots follow an order (rows saved in Name order, a store reversed). The
// program itself never copies a store this way: an open fills one in file order.

#include <cstddef>
#include <vector>

#include "store/record_store.h"

namespace testing_support {

// A compact store holding the records of `order`, the record of order[i] in slot i. REQUIRES:
// the store's columns have no types of their own (setColumnType).
inline table::RecordStore copyInOrder(const table::RecordStore& store,
                                      const std::vector<table::Slot>& order) {
    const std::size_t fields = store.fieldCount();
    std::size_t textBytes = 0;
    for (table::Slot slot : order) {
        for (std::size_t f = 0; f < fields; ++f) {
            if (store.kind(slot, f) == table::VarType::String)
                textBytes += store.textLength(slot, f);
        }
    }
    table::RecordStore copy(fields);
    copy.reserve(order.size(), textBytes);
    for (table::Slot slot : order) {
        const table::Slot to = copy.add();
        for (std::size_t f = 0; f < fields; ++f) {
            if (store.kind(slot, f) == table::VarType::String)
                copy.appendString(to, f, store.string(slot, f), store.isAscii(slot, f));
            else
                copy.set(to, f, store.get(slot, f));
        }
    }
    return copy;
}

}  // namespace testing_support
