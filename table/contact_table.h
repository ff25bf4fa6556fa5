#pragma once
// The contact table's stored definition: fields ID, Name and Phone, the index iName and
// the aggregate "Всего". The main window applies it when it loads, before its creation
// handler adds the aggregate "Сумма".

#include "client_dataset.h"

namespace table {

// Gives a closed, freshly constructed table the contact table's stored settings.
void applyContactTableSettings(TClientDataSet& table);

}  // namespace table
