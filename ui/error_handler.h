#pragma once
// The program's default error handler and the guard that leads every handler's exceptions
// to it.
//
// Qt's widget modules are built without exception support, so no exception may unwind
// through a Qt frame: every handler the program connects runs through runGuarded, which
// passes whatever the handler throws to the installed ErrorHandler. The handler shows the
// error in the error box, captioned with the title it was given, and the caller returns to
// the message loop. One handler is installed at a time (the application object's); this
// unit depends on the message boxes only.

#include <QString>
#include <exception>

class ErrorHandler {
public:
    // Installs the handler, in place of any other, until it is destroyed. Its error boxes
    // are captioned `title`.
    explicit ErrorHandler(QString title);
    ~ErrorHandler();
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;

    // Shows `error` in the error box.
    void HandleException(const std::exception& error) const;
    // The same for an exception that is no std::exception.
    void HandleUnknownException() const;

    // The handler runGuarded uses; null when none is installed.
    static const ErrorHandler* installed() { return installed_; }

private:
    QString title_;
    const ErrorHandler* previous_;
    static const ErrorHandler* installed_;
};

// Runs `handler`; an exception it throws goes to the installed error handler instead of
// unwinding into Qt (and is dropped when none is installed).
template <class Handler>
void runGuarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        if (const ErrorHandler* errors = ErrorHandler::installed())
            errors->HandleException(error);
    } catch (...) {
        if (const ErrorHandler* errors = ErrorHandler::installed())
            errors->HandleUnknownException();
    }
}
