#include "message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// A modal box over the active window, or centred on the screen without `parent`.
int execBox(QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QWidget* parent) {
    QMessageBox box(icon, title, text, buttons, parent);
    return box.exec();
}

}  // namespace

void showMessageWindow(const QString& title, const QString& text) {
    execBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, nullptr);
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& title, const QString& message) {
    execBox(QMessageBox::Critical, title, errorBoxText(message), QMessageBox::Ok,
            QApplication::activeWindow());
}

bool askOkCancel(const QString& title, const QString& question) {
    return execBox(QMessageBox::Question, title, question, QMessageBox::Ok | QMessageBox::Cancel,
                   QApplication::activeWindow()) == QMessageBox::Ok;
}
