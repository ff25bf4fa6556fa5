#include "message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "application.h"

namespace {

// A modal box over the active window, or centred on the screen without `parent`.
int execBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QWidget* parent) {
    QMessageBox box(icon, Application->Title(), text, buttons, parent);
    return box.exec();
}

}  // namespace

void ShowMessage(const QString& text) {
    execBox(QMessageBox::NoIcon, text, QMessageBox::Ok, nullptr);
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& message) {
    execBox(QMessageBox::Critical, errorBoxText(message), QMessageBox::Ok,
            QApplication::activeWindow());
}

bool askOkCancel(const QString& question) {
    return execBox(QMessageBox::Question, question, QMessageBox::Ok | QMessageBox::Cancel,
                   QApplication::activeWindow()) == QMessageBox::Ok;
}
