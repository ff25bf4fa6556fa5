/*
 * Assigns a table's fields, index and options and appends one aggregate, so it expects a table
 * that has none yet.
 */
#include "contact_table.h"

namespace table {

void applyContactTableSettings(TClientDataSet& table) {
    table.FieldDefs = {
        {"ID", TFieldType::ftAutoInc, 0, faReadonly},
        {"Name", TFieldType::ftString, 20, 0},
        {"Phone", TFieldType::ftString, 20, 0},
    };
    table.IndexDefs = {{"iName", "Name", ixPrimary}};
    table.IndexName = "iName";
    table.AggregatesActive = true;
    TAggregate& total = table.Aggregates.Add();
    total.SetAggregateName("Всего");
    // Has to precede SetActive(true), because SetExpression throws once the aggregate is active.
    total.SetExpression("Sum(ID)");
    total.SetActive(true);
    total.SetVisible(false);
    table.Params.clear();
    table.StoreDefs = true;
    table.ReadOnly = false;
}

}  // namespace table
