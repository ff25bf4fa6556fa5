#pragma once
// The contact table, defined once: its fields ID, Name and Phone, the index iName and the
// aggregates "Всего" and "Сумма". The window, the tests and the benchmarks all set their
// tables up through here.
//
// Opening a table takes its fields from the file it reads, not from this definition: the
// stored fields shape only the tables the tests and benchmarks build from them. The index
// definition is used when a file has no iName.

#include "dataset/client_dataset.h"

namespace schema {

// ID (auto-increment, read-only), Name and Phone (strings of 20), in that order.
table::TFieldDefs contactFieldDefs();

// Gives a closed, freshly constructed table the contact table's stored settings: the
// fields, the index iName as the active order, and the aggregate "Всего" (item 0).
void applyStoredSettings(table::TClientDataSet& table);

// The window's start-up step: adds the aggregate "Сумма" (item 1), setting its expression
// before activating it, since an active aggregate's expression may not change.
void addSumAggregate(table::TClientDataSet& table);

// Both of the above, in the order the window runs them.
inline void setUpContactTable(table::TClientDataSet& table) {
    applyStoredSettings(table);
    addSumAggregate(table);
}

}  // namespace schema
