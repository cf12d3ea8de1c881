#pragma once

#include <exception>

class QObject;

namespace vardel {

// Receives the errors that leave an event handler, so that they never unwind into the event loop.
class IExceptionHandler {
public:
    IExceptionHandler() = default;
    IExceptionHandler(const IExceptionHandler&) = delete;
    IExceptionHandler& operator=(const IExceptionHandler&) = delete;
    IExceptionHandler(IExceptionHandler&&) = delete;
    IExceptionHandler& operator=(IExceptionHandler&&) = delete;
    virtual ~IExceptionHandler() = default;

    virtual void HandleException(QObject* sender, const std::exception_ptr& error) = 0;
};

} // namespace vardel
