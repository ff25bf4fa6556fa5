#pragma once
// How index keys compare: null first, then numbers by value, then text by code point
// (byte order of UTF-8), case-sensitive.

#include "store/record_store.h"
#include "store/variant.h"

namespace table {

// <0, 0 or >0 as `key` sorts before, with or after the value in (slot, field).
int compareKey(const Variant& key, const RecordStore& store, Slot slot, std::size_t field);

// <0, 0 or >0 as the value in (a, field) sorts before, with or after the one in (b, field).
int compareSlots(const RecordStore& store, Slot a, Slot b, std::size_t field);

}  // namespace table
