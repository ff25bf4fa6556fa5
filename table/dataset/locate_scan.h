#pragma once
// The scan behind Locate: the first row of an order whose record matches a key.

#include <cstddef>

#include "locate_matcher.h"
#include "store/record_store.h"
#include "store/row_order.h"

namespace table {

// The first row of `order` whose record in `store` `matcher` matches in `field`, or
// order.size() when none does. The column is read in slot order, which is memory order
// however edits have scattered the records, and the matches are placed in row order after,
// so the cost is one pass over the column whatever the number of matches and wherever they
// stand. The texts of edited records, which lie apart from the others, are read in batches.
// A large column is split among threads where its cells' tags do not settle most of them.
std::size_t firstMatchingRow(const LocateMatcher& matcher, const RecordStore& store,
                             const RowOrder& order, std::size_t field);

}  // namespace table
