#pragma once
// TButton: a push button whose click runs its OnClick handler through the error guard, so
// a failing handler shows the error box and the next click is handled normally.

#include <QPushButton>
#include <functional>

class TButton : public QPushButton {
    Q_OBJECT
public:
    // A button of `parent` called `name` (its object name).
    TButton(QWidget* parent, const QString& name);

    // Runs on every click.
    std::function<void()> OnClick;
};
