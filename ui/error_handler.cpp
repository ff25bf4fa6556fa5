/*
 * Chains error handlers through previous_, the newest in force, and shows what runGuarded catches
 * in an error box.
 */
#include "error_handler.h"

#include "message_boxes.h"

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
    // what() is read as UTF-8; bytes that are not come out as replacement characters.
    showErrorBox(title_, QString::fromUtf8(error.what()));
}

void ErrorHandler::HandleUnknownException() const {
    showErrorBox(title_,
                 QStringLiteral("An unexpected error stopped this action; the table keeps what "
                                "its completed steps did"));
}
