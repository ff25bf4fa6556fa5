#pragma once
// The engine's exceptions. what() is always the exact text the user is shown.

#include <stdexcept>
#include <string>

namespace table {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error raised by a table: its text is "<component name>: <message>".
class EDatabaseError : public Exception {
public:
    EDatabaseError(const std::string& component, const std::string& message)
        : Exception(component.empty() ? message : component + ": " + message) {}
};

// A field position outside the field list: "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(long long index)
        : Exception("List index out of bounds (" + std::to_string(index) + ")") {}
};

// A text value that does not convert to a field's type.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A variant that does not convert to the type asked for.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// A table file that cannot be created or written: "Cannot create file "%s". %s".
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// A table file that cannot be opened or read: "Cannot open file "%s". %s".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A table file whose content is not a readable data packet.
class EPacketError : public Exception {
public:
    using Exception::Exception;
};

// Memory ran out while a table was opened or saved: "Not enough memory to open "%s"" (or to
// save it), and what the user can do.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;

    // `what` is a file's path, or a table's name when no file is read.
    static EOutOfMemory opening(const std::string& what) {
        return EOutOfMemory("Not enough memory to open \"" + what + "\"" + kWhatToDo +
                            ", then open it again");
    }
    // `state` says what became of the file.
    static EOutOfMemory saving(const std::string& path, const std::string& state) {
        return EOutOfMemory("Not enough memory to save \"" + path + "\". " + state + kWhatToDo +
                            ", then save again");
    }

private:
    static constexpr const char* kWhatToDo = ". Close other programs to free memory";
};

}  // namespace table
