// The record commands: insert, edit and delete, each followed by the autosave to
// "test.xml" in the current directory, so that file always holds the last change. The
// busy cursor shows while that file is written.

#include "ui/Unit1.h"
#include "ui/busy_cursor.h"

namespace {

const char* const kAutosaveFile = "test.xml";

}  // namespace

void TForm1::Button3Click() {
    ClientDataSet1.Insert();
    ClientDataSet1.Fields[1].SetValue("best");
    ClientDataSet1.Fields[2].SetValue("best");
    ClientDataSet1.Post();
    const BusyCursor busy(this);
    ClientDataSet1.SaveToFile(kAutosaveFile, table::TDataPacketFormat::dfXML);
}

// On an open table with no records, Edit begins an insert instead.
void TForm1::Button4Click() {
    ClientDataSet1.Edit();
    ClientDataSet1.Fields[1].SetValue("test2");
    ClientDataSet1.Fields[2].SetValue("test2");
    ClientDataSet1.Post();
    const BusyCursor busy(this);
    ClientDataSet1.SaveToFile(kAutosaveFile, table::TDataPacketFormat::dfXML);
}

void TForm1::Button5Click() {
    ClientDataSet1.Delete();
    const BusyCursor busy(this);
    ClientDataSet1.SaveToFile(kAutosaveFile, table::TDataPacketFormat::dfXML);
}
