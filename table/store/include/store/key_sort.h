#pragma once
// Sorting record slots by one field in index order (value_order.h), stable, fast enough
// for opening a million records that come in another order.

#include <cstddef>
#include <vector>

#include "store/key_prefix.h"
#include "store/record_store.h"

namespace table {

// Sorts `slots` by the value of `field`, keeping equal values in their given order, and
// writes the KeyPrefix of each slot's value in the new order to `keys`, as keyPrefix()
// makes it for that order (value_order.h): what RowOrder::assign takes with the rows. The
// keys go to memory the caller may leave unset, so that a million of them are not cleared
// only to be written again.
// REQUIRES: every slot is live in `store`, `field` < store.fieldCount(), and `keys` has
// room for slots.size().
void stableSortByKey(const RecordStore& store, std::size_t field, std::vector<Slot>& slots,
                     KeyPrefix* keys);

}  // namespace table
