#include "application.h"

#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#include "form.h"
#include "grid_accessible.h"
#include "message_boxes.h"

TApplication* Application = nullptr;

namespace {

// Fonts the program's windows ask for that a Linux desktop lacks, with metric-compatible
// or narrow stand-ins first, so every caption still fits its button.
void substituteMissingFonts() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("DejaVu Sans Condensed")});
}

// The program keeps no settings. Qt's file dialog would still remember its last folder in a
// "QtProject" settings file and start there in the next run, so settings are pointed where
// no file can exist: nothing is read and nothing is written.
void withoutSettings() {
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null"));
    }
}

// The argument count Qt is given: the program's name only, so that none of Qt's own
// options (-qwindowtitle, -geometry, -style, -platform, ...) reaches it. Qt keeps a
// reference to the count for the whole run.
int& programNameOnly(int argc) {
    static int count = 0;
    count = argc > 0 ? 1 : 0;
    withoutSettings();
    return count;
}

}  // namespace

QString applicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(programNameOnly(argc), argv) {
    Application = this;
    title_ = applicationTitle(applicationFilePath());
    errorHandler_ = std::make_unique<ErrorHandler>(title_);
    substituteMissingFonts();
    // Before any widget exists: with a screen reader running, a grid's accessible is made
    // as soon as the grid is named.
    installGridAccessible();
    // Debian ships Qt's translations in qt6-translations-l10n; without it Qt stays English.
    if (qtTranslator_.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qtTranslator_);
    }
}

TApplication::~TApplication() {
    // Widgets must go before the QApplication they belong to.
    for (const QPointer<TForm>& form : forms_)
        delete form.data();
    Application = nullptr;
}

void TApplication::adoptForm(TForm* form) {
    forms_.append(form);
    if (!mainForm_)
        mainForm_ = form;
    form->DoCreate();
}

int TApplication::Run() {
    if (mainForm_)
        mainForm_->show();
    return exec();
}

void TApplication::HandleException(const std::exception& error) {
    errorHandler_->HandleException(error);
}

void TApplication::HandleUnknownException() {
    errorHandler_->HandleUnknownException();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleUnknownException();
    }
    return false;
}

void ShowMessage(const QString& text) {
    showMessageWindow(Application->Title(), text);
}
