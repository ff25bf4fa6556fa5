// The program's start-up: the application object, the main window from its stored
// settings and its creation handler, the message loop, the end. Closing the window ends
// the program; nothing is saved on the way out.

#include <QIcon>

#include "ui/Unit1.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    Application->setWindowIcon(QIcon(QStringLiteral(":/icons/contacts-table.png")));
    Application->setDesktopFileName(QStringLiteral("io.github.contacts_table.contacts_table"));
    Application->CreateForm(Form1);
    return Application->Run();
}
