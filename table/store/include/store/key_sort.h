#pragma once
// Sorting record slots by one field in index order (value_order.h), stable, fast enough
// for opening a million records that come in another order.

#include <cstddef>
#include <vector>

#include "store/record_store.h"

namespace table {

// Sorts `slots` by the value of `field`, keeping equal values in their given order.
// REQUIRES: every slot is live in `store`, `field` < store.fieldCount().
void stableSortByKey(const RecordStore& store, std::size_t field, std::vector<Slot>& slots);

}  // namespace table
