// The record commands: insert, edit and delete, each followed by the autosave.

#include "ui/Unit1.h"

void TForm1::Button3Click() {}

void TForm1::Button4Click() {}

void TForm1::Button5Click() {}
