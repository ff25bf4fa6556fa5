#include "button.h"

#include <QKeyEvent>

#include "error_handler.h"

TButton::TButton(QWidget* parent, const QString& name) : QPushButton(parent) {
    setObjectName(name);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            runGuarded(OnClick);
    });
}

void TButton::keyPressEvent(QKeyEvent* event) {
    // Qt presses a button on Enter only in a dialog (its "auto default" buttons). A held
    // key does not repeat the command.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
