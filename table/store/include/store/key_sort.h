#pragma once
// The order of a table by one field: what an open asks of the store, in one call, whatever
// the table's size and however its rows come.

#include <cstddef>

#include "store/record_store.h"
#include "store/row_order.h"
#include "store/value_order.h"

namespace table {

// Puts `order`, which holds every live slot of `store` in the order the records came, in
// the order of `field` under `keys` (value_order.h), equal keys in the order they came, and
// gives it the keys' summaries where every key has one. Rows that come in order, as this
// program saves them, are only checked; others are sorted.
// REQUIRES: `field` < store.fieldCount().
void orderByKey(const RecordStore& store, std::size_t field, KeyOrder keys, RowOrder& order);

}  // namespace table
