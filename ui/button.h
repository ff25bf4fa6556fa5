#pragma once
// TButton: a push button whose click runs its OnClick handler through the error guard, so
// a failing handler shows the error box and the next click is handled normally. A focused
// button is pressed by Space, as any Qt button is, and by Enter or the keypad's Enter.

#include <QPushButton>
#include <functional>

class TButton : public QPushButton {
    Q_OBJECT
public:
    // A button of `parent` called `name` (its object name).
    TButton(QWidget* parent, const QString& name);

    // Runs on every click.
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
