// The file commands: save the table under a chosen name, open a table file. The busy
// cursor shows while the file is written or read, once the window shows again where the
// dialog was.

#include "ui/Unit1.h"
#include "ui/busy_cursor.h"

void TForm1::Button1Click() {
    if (SaveDialog1->Execute()) {
        const BusyCursor busy(this, SaveDialog1->LastFrame());
        ClientDataSet1.SaveToFile(SaveDialog1->FileName(), table::TDataPacketFormat::dfXML);
    }
}

// A cancelled dialog still (re)opens the table from the data it holds, which is how a
// failed open is undone: the table brings back the records it had before.
void TForm1::Button2Click() {
    if (OpenDialog1->Execute()) {
        const BusyCursor busy(this, OpenDialog1->LastFrame());
        ClientDataSet1.LoadFromFile(OpenDialog1->FileName());
    }
    ClientDataSet1.SetActive(true);
}
