// The file commands: save the table under a chosen name, open a table file.

#include "ui/Unit1.h"

void TForm1::Button1Click() {}

void TForm1::Button2Click() {}
