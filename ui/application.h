#pragma once
// TApplication: the program's one application object and its default error handler.
//
// It owns every form created through CreateForm and destroys them before Qt shuts down;
// the first form created is the main form, which Run shows. Qt's widget modules are built
// without exception support, so no exception may unwind through a Qt frame: every handler
// the program connects runs through runGuarded, and notify() catches whatever still
// escapes an event handler. Either way the error box shows the error and the message loop
// goes on.

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <exception>

class TForm;

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Sets Application to this object; there is one per process.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The executable's name as the title rule makes it (see applicationTitle).
    const QString& Title() const { return title_; }

    // Creates a Form, stores it in `reference` (which is reset when the form is destroyed),
    // then runs the form's creation handler. The first form created is the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto* form = new Form;
        reference = form;
        QObject::connect(form, &QObject::destroyed, [&reference] { reference = nullptr; });
        adoptForm(form);
    }

    // Shows the main form and runs the message loop until the last window closes.
    int Run();

    // Shows `error` in the error box; the caller then returns to the message loop.
    void HandleException(const std::exception& error);
    // The same for an exception that is no std::exception.
    void HandleUnknownException();

    // The last resort: an exception that escapes an event handler goes to the error box.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void adoptForm(TForm* form);

    QString title_;
    QList<QPointer<TForm>> forms_;
    QPointer<TForm> mainForm_;
};

// The application object; null before it is created and after it is destroyed.
extern TApplication* Application;

// The title for an executable: its file name without folder and without anything from
// the first "." on, every letter after the first in lower case ("/opt/PROJECT1.EXE" gives
// "Project1").
QString applicationTitle(const QString& executablePath);

// Runs `handler`; an exception it throws goes to the application's error handler instead
// of unwinding into Qt.
template <class Handler>
void runGuarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        Application->HandleException(error);
    } catch (...) {
        Application->HandleUnknownException();
    }
}
