#pragma once
// TApplication: the program's one application object.
//
// It owns every form created through CreateForm and destroys them before Qt shuts down;
// the first form created is the main form, which Run shows. It installs the default error
// handler (see error_handler.h), captioned with the application title, and its notify()
// passes whatever still escapes an event handler to it: the error box shows the error and
// the message loop goes on. The program takes no arguments, so none reaches Qt: the title,
// geometry and style of the window stay as designed whatever the command line says (the
// platform is chosen by the environment, as usual). Qt's own texts (the file dialogs, the
// standard buttons) are translated for the user's locale where Qt has a translation.

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <exception>
#include <memory>

#include "error_handler.h"

class TForm;

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Sets Application to this object; there is one per process. Of the arguments only the
    // program's name (argv[0]) is passed on to Qt.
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
    std::unique_ptr<ErrorHandler> errorHandler_;
    QTranslator qtTranslator_;
    QList<QPointer<TForm>> forms_;
    QPointer<TForm> mainForm_;
};

// The application object; null before it is created and after it is destroyed.
extern TApplication* Application;

// The title for an executable: its file name without folder and without anything from
// the first "." on, every letter after the first in lower case ("/opt/PROJECT1.EXE" gives
// "Project1").
QString applicationTitle(const QString& executablePath);

// Shows `text` in the plain message window, captioned with the application title.
void ShowMessage(const QString& text);
