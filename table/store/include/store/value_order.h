#pragma once
// How index keys compare: null first, then numbers by value, then texts in the order of the
// index's collation (text/collation.h). A case-sensitive collation orders texts it holds
// equal by their code points, so that only identical texts tie; a case-blind one lets texts
// that differ in case alone tie. A descending index reverses the whole order; ties keep the
// order in which the records came either way.

#include <optional>
#include <string_view>

#include "store/key_prefix.h"
#include "store/record_store.h"
#include "store/variant.h"
#include "text/collation.h"

namespace table {

// The options of an index that change its order.
struct KeyOrder {
    bool descending = false;
    // How texts compare; by code point alone when none is given.
    const Collation* collation = nullptr;
};

// <0, 0 or >0 as `key` sorts before, with or after the value in (slot, field).
int compareKey(const Variant& key, const RecordStore& store, Slot slot, std::size_t field,
               KeyOrder order = {});

// <0, 0 or >0 as the value in (a, field) sorts before, with or after the one in (b, field).
int compareSlots(const RecordStore& store, Slot a, Slot b, std::size_t field, KeyOrder order = {});

// The summary of `key`, and of the value in (slot, field), under `order`: a text's
// Collation::summarise in sixteen bytes (complemented when descending); one constant for every
// other value, below or above all texts as the order puts it. None for a text the collation cannot
// summarise, and for every text without a collation: such a key can be placed only by comparing it.
std::optional<KeyPrefix> keyPrefix(const Variant& key, KeyOrder order);
std::optional<KeyPrefix> keyPrefix(const RecordStore& store, Slot slot, std::size_t field,
                                   KeyOrder order);
// The same for a cell of `kind` whose text, when it is a String, is `text`: for a caller that
// has read the cell already.
std::optional<KeyPrefix> keyPrefix(VarType kind, std::string_view text, KeyOrder order);

}  // namespace table
