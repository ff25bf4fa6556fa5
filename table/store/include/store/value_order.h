#pragma once
// How index keys compare: null first, then numbers by value, then text by code point
// (byte order of UTF-8), case-sensitive unless the index says otherwise; a descending index
// reverses the whole order.

#include <vector>

#include "store/key_prefix.h"
#include "store/record_store.h"
#include "store/variant.h"

namespace table {

// The options of an index that change its order.
struct KeyOrder {
    bool descending = false;
    bool caseInsensitive = false;  // text compares by its Unicode case folding
};

// <0, 0 or >0 as `key` sorts before, with or after the value in (slot, field).
int compareKey(const Variant& key, const RecordStore& store, Slot slot, std::size_t field,
               KeyOrder order = {});

// <0, 0 or >0 as the value in (a, field) sorts before, with or after the one in (b, field).
int compareSlots(const RecordStore& store, Slot a, Slot b, std::size_t field, KeyOrder order = {});

// The summary of `key`, and of the value in (slot, field), under `order`: summariseText of a
// case-sensitive text (complemented when descending); one constant, never exact, for every
// other value, below or above all texts as the order puts it, and for every value of a
// case-insensitive index.
KeyPrefix keyPrefix(const Variant& key, KeyOrder order);
KeyPrefix keyPrefix(const RecordStore& store, Slot slot, std::size_t field, KeyOrder order);

// Writes the keyPrefix of the value in `field` of each of `slots` to `prefixes`, in their
// order, and returns true when those values are in order (equal ones side by side
// included); returns false, with `prefixes` partly written, when they are not. Values are
// compared whole only where their summaries tie and are not exact, so that the check of an
// ordered table costs little more than its summaries. REQUIRES: `prefixes` has room for
// slots.size().
bool keyPrefixesIfSorted(const RecordStore& store, const std::vector<Slot>& slots,
                         std::size_t field, KeyOrder order, KeyPrefix* prefixes);

}  // namespace table
