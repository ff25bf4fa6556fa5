/*
 * Sets a table's properties by plain assignment but appends its aggregates, so running either
 * function twice on one table would leave duplicate aggregates.
 */
#include "schema/contact_table.h"

namespace schema {

using table::TFieldType;

table::TFieldDefs contactFieldDefs() {
    return {
        {"ID", TFieldType::ftAutoInc, 0, table::faReadonly},
        {"Name", TFieldType::ftString, 20, 0},
        {"Phone", TFieldType::ftString, 20, 0},
    };
}

void applyStoredSettings(table::TClientDataSet& table) {
    table.FieldDefs = contactFieldDefs();
    table.IndexDefs = {{"iName", "Name", table::ixPrimary}};
    table.IndexName = "iName";
    table.AggregatesActive = true;
    table::TAggregate& total = table.Aggregates.Add();
    // Must be the first aggregate added: Button7Click reads the sum from index 0.
    total.SetAggregateName("Всего");
    total.SetExpression("Sum(ID)");
    total.SetActive(true);
    total.SetVisible(false);
    table.Params.clear();
    table.StoreDefs = true;
    table.ReadOnly = false;
}

void addSumAggregate(table::TClientDataSet& table) {
    table::TAggregate& sum = table.Aggregates.Add();
    sum.SetAggregateName("Сумма");
    // The function name may be in any case, since parsing uppercases it.
    sum.SetExpression("SUM(ID)");
    sum.SetActive(true);
}

}  // namespace schema
