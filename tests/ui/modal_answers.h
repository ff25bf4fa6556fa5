#pragma once
// Answers the modal windows a test opens, the way a user would, and records what they
// showed. Answers are planned before the action that opens the window; a modal window
// that opens with no answer planned is recorded and closed, so a wrong test fails instead
// of hanging.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

namespace testing_support {

struct SeenModal {
    QString className;
    QString title;
    QString text;  // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;  // a message box's buttons
    QRect geometry;
    bool busyCursor = false;  // the busy cursor showed while the window was open
    bool planned = true;
};

class ModalAnswers {
public:
    ModalAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // Presses `button` in the next modal message box.
    void press(QMessageBox::StandardButton button) {
        then([button](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box && box->button(button)) {
                box->button(button)->click();
            } else {
                window->close();
            }
        });
    }

    // Runs `answer` on the next modal window; it must close the window.
    void then(std::function<void(QWidget*)> answer) { answers_.push_back(std::move(answer)); }

    const std::vector<SeenModal>& seen() const { return seen_; }
    bool allAnswered() const { return answers_.empty(); }

private:
    void poll() {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        SeenModal seen;
        seen.className = window->metaObject()->className();
        seen.title = window->windowTitle();
        seen.geometry = window->frameGeometry();
        seen.busyCursor = QApplication::overrideCursor() != nullptr;
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
        }
        seen.planned = !answers_.empty();
        seen_.push_back(seen);
        if (answers_.empty()) {
            window->close();
            return;
        }
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        answer(window);
    }

    QTimer timer_;
    std::deque<std::function<void(QWidget*)>> answers_;
    std::vector<SeenModal> seen_;
};

}  // namespace testing_support
