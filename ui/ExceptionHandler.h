#pragma once

#include <exception>

class QObject;

namespace vardel {

// Receives the errors that leave an event handler, so that they never unwind into the event loop.
class IExceptionHandler {
public:
    virtual ~IExceptionHandler() = default;

    virtual void HandleException(QObject* sender, const std::exception_ptr& error) = 0;
};

} // namespace vardel
