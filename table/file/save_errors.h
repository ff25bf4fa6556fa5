#pragma once
// The messages a failed save gives: each names the file as the user named it, expanded, and
// the system's reason.

#include <string>

#include "store/errors.h"

namespace table {

// The file could not be created, checked or renamed into place; nothing was changed.
[[noreturn]] inline void failCreate(const std::string& path, const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
}

// Writing or flushing the file failed.
[[noreturn]] inline void failWrite(const std::string& path, const std::string& reason) {
    throw EFCreateError("Cannot write file \"" + path + "\". " + reason);
}

}  // namespace table
