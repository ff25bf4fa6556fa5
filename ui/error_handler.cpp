#include "error_handler.h"

#include "message_boxes.h"

#include <new>

const ErrorHandler* ErrorHandler::installed_ = nullptr;

// previous_ must copy installed_ before the body overwrites it.
ErrorHandler::ErrorHandler(QString title) : title_(std::move(title)), previous_(installed_) {
    installed_ = this;
}

ErrorHandler::~ErrorHandler() {
    if (installed_ == this)
        installed_ = previous_;
}

void ErrorHandler::HandleException(const std::exception& error) const {
    // The engine says itself where memory ran out in an open or a save; anywhere else the
    // library's own text ("std::bad_alloc") would tell the user nothing.
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        showErrorBox(title_, QStringLiteral("Not enough memory to finish this action; the table "
                                            "keeps what its completed steps did. Close other "
                                            "programs to free memory, then try again"));
        return;
    }
    showErrorBox(title_, QString::fromUtf8(error.what()));
}

void ErrorHandler::HandleUnknownException() const {
    showErrorBox(title_,
                 QStringLiteral("An unexpected error stopped this action; the table keeps what "
                                "its completed steps did"));
}
