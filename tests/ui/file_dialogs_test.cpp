// SaveDialog1 and OpenDialog1: any name is taken as typed, existing or not, with no
// overwrite prompt; the chosen file's folder becomes the current directory.

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include "window_fixture.h"

namespace testing_support {
namespace {

using FileDialogTest = WindowTest;

// Types `name` into the file dialog that is open and confirms it with Return.
std::function<void(QWidget*)> typeAndConfirm(QString name, QString* dialogName) {
    // The returned function runs later, once the dialog is open. It holds its own copy of the name
    // but only a pointer to dialogName, so that string must outlive the dialog.
    return [name, dialogName](QWidget* window) {
        *dialogName = window->objectName();
        auto* edit = window->findChild<QLineEdit*>("fileNameEdit");
        // Without the name field there is nothing to confirm; closing the window lets Execute()
        // return, so the test fails instead of hanging.
        if (!edit) {
            window->close();
            return;
        }
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

TEST_F(FileDialogTest, TakesAnyNameWithoutAskingAndMovesTheCurrentDirectoryToItsFolder) {
    const QString base = QDir::currentPath();
    ASSERT_TRUE(QDir(base).mkpath("saved"));
    ASSERT_TRUE(QDir(base).mkpath("opened"));
    QFile existing(base + "/saved/contacts.xml");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The order matters, as each dialog starts in the folder the one before it moved to: the first
    // goes to saved, from where "../opened/new" leads to opened/new, and "plain" then lands in
    // opened.
    const struct {
        const char* what;
        TFileDialog* dialog;
        QString typed;
        QString path;  // under base
    } cases[] = {
        {"save over an existing file", form->SaveDialog1, base + "/saved/contacts.xml",
         "/saved/contacts.xml"},
        {"open a file that does not exist", form->OpenDialog1, "../opened/new", "/opened/new"},
        {"save without an extension", form->SaveDialog1, "plain", "/opened/plain"},
    };
    std::size_t shown = 0;
    for (const auto& c : cases) {
        QString dialogName;
        modal.then(typeAndConfirm(c.typed, &dialogName));
        EXPECT_TRUE(c.dialog->Execute()) << c.what;
        // Exactly one window more per dialog: an overwrite prompt for the existing file, or a
        // complaint about the missing one, would be counted as a second.
        EXPECT_EQ(modal.seen().size(), ++shown) << c.what << ": asked more than the name";
        EXPECT_EQ(modal.seen().back().className, "QFileDialog") << c.what;
        EXPECT_EQ(dialogName, c.dialog->objectName()) << c.what;
        // The full path must match what was typed, so an extension added to "plain" or "new" would
        // fail here.
        EXPECT_EQ(c.dialog->FileName(), (base + c.path).toStdString()) << c.what;
        EXPECT_EQ(QDir::currentPath(), QFileInfo(base + c.path).absolutePath()) << c.what;
    }
    EXPECT_TRUE(QFile::exists(base + "/saved/contacts.xml")) << "a dialog touched a file";
}

TEST_F(FileDialogTest, CancelKeepsTheNameAndTheCurrentDirectory) {
    const QString before = QDir::currentPath();
    for (TFileDialog* dialog : {static_cast<TFileDialog*>(form->SaveDialog1),
                                static_cast<TFileDialog*>(form->OpenDialog1)}) {
        modal.then([](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
        EXPECT_FALSE(dialog->Execute()) << dialog->objectName().toStdString();
        // Nothing has been chosen in either dialog before, so keeping the name means that it is
        // still empty.
        EXPECT_EQ(dialog->FileName(), "");
        EXPECT_EQ(QDir::currentPath(), before);
    }
}

}  // namespace
}  // namespace testing_support
