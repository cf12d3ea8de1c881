#pragma once

#include <stdexcept>
#include <string>

namespace vardel {

// The error that commands raise and the top level shows: it carries one message text. The text
// is kept whole, also past a NUL character that pasted text may hold (what() stops there).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message)
        , message_(message) {}
    [[nodiscard]] const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// A silent error: it ends the running command and is never shown.
class EAbort : public Exception {
public:
    EAbort()
        : Exception("") {}
};

// An entry text that is not an integer.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created (or replaced).
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// A write that failed after the file was created.
class EWriteError : public Exception {
public:
    EWriteError()
        : Exception("Stream-Schreibfehler") {}
};

} // namespace vardel
