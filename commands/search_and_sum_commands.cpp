// The search and sum commands: they read the table and change nothing.

#include "ui/Unit1.h"
#include "ui/application.h"

// The first record in Name order whose phone is "test2" in any case becomes current, in
// the middle of the grid; with none, nothing changes and nothing is said.
void TForm1::Button6Click() {
    if (ClientDataSet1.Locate("Phone", "test2", table::loCaseInsensitive))
        DBGrid1->centreCurrentRecord();
}

// Shows the sum of all IDs, read from the aggregate "Всего"; before any table was opened
// that aggregate is not in use and nothing is shown.
void TForm1::Button7Click() {
    const table::TAggregate& total = ClientDataSet1.Aggregates[0];
    if (!total.InUse())
        return;
    ShowMessage(QString::number(table::toInt32(total.Value())));
}
