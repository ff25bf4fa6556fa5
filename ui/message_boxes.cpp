#include "message_boxes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMessageBox>

#include "screen_fit.h"
#include "shown_text.h"

namespace {

// Widens `box` so that the window manager shows its title whole. QMessageBox sizes itself
// from its layout each time it is shown, as narrow as its text allows; its button row,
// which spans the layout, is made at least as wide as the title needs.
void widenForTitle(QMessageBox& box, const QWidget* over) {
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (!buttons || !box.layout())
        return;
    const QMargins margins = box.layout()->contentsMargins();
    buttons->setMinimumWidth(fittedSizeFor(box, {0, 0}, over).width() - margins.left() -
                             margins.right());
}

// A modal box over the active window, or centred on the screen without `parent`.
int execBox(QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QWidget* parent) {
    QMessageBox box(icon, title, text, buttons, parent);
    widenForTitle(box, parent);
    if (!parent)
        centreOnScreenWhenShown(box);
    return box.exec();
}

}  // namespace

void showMessageWindow(const QString& title, const QString& text) {
    execBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, nullptr);
}

QString errorBoxText(const QString& message) {
    const QString text = withVisibleControls(message);
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showErrorBox(const QString& title, const QString& message) {
    execBox(QMessageBox::Critical, title, errorBoxText(message), QMessageBox::Ok,
            QApplication::activeWindow());
}

bool askOkCancel(const QString& title, const QString& question) {
    return execBox(QMessageBox::Question, title, question, QMessageBox::Ok | QMessageBox::Cancel,
                   QApplication::activeWindow()) == QMessageBox::Ok;
}
