// The search and sum commands.

#include "ui/Unit1.h"

void TForm1::Button6Click() {}

void TForm1::Button7Click() {}
