// On a Russian desktop Qt's own texts are Russian: the file dialogs and the standard buttons
// of the boxes. The program's own texts stay as they are.

#include <stdlib.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/message_boxes.h"
#include "window_fixture.h"

namespace testing_support {
namespace {

// The desktop's language, set before the application object is created (in the test
// environment's set-up, after every static initialiser has run).
[[maybe_unused]] const bool russianDesktop = [] {
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    setenv("LANGUAGE", "ru", 1);
    return true;
}();

using RussianDesktopTest = WindowTest;

// The texts of `window`'s buttons, in the button box's order.
QStringList buttonTexts(QWidget* window) {
    QStringList texts;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

TEST_F(RussianDesktopTest, TheFileDialogsAndTheBoxesSpeakRussian) {
    QStringList openDialog;
    QStringList saveDialog;
    QStringList confirmation;
    auto record = [](QStringList* into) {
        return [into](QWidget* window) {
            *into = buttonTexts(window);
            window->close();
        };
    };
    modal.then(record(&openDialog));
    modal.then(record(&saveDialog));
    modal.then(record(&confirmation));
    EXPECT_FALSE(form->OpenDialog1->Execute());
    EXPECT_FALSE(form->SaveDialog1->Execute());
    EXPECT_FALSE(askOkCancel(Application->Title(), "Delete record?"));

    EXPECT_TRUE(openDialog.contains("&Открыть")) << openDialog.join(", ").toStdString();
    EXPECT_TRUE(openDialog.contains("Отмена")) << openDialog.join(", ").toStdString();
    EXPECT_TRUE(saveDialog.contains("&Сохранить")) << saveDialog.join(", ").toStdString();
    EXPECT_TRUE(confirmation.contains("Отмена")) << confirmation.join(", ").toStdString();
    EXPECT_EQ(modal.seen().at(2).text, "Delete record?") << "the program's own text stays";
    EXPECT_EQ(form->Button2->text(), "Открыть");
}

}  // namespace
}  // namespace testing_support
