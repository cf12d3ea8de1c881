#pragma once

#include <exception>

namespace vardel::win32 {

// Where an event handler's error goes: the application shows it, and the handler returns.
class IExceptionHandler {
public:
    virtual ~IExceptionHandler() = default;
    virtual void HandleException(const std::exception_ptr& error) = 0;

protected:
    IExceptionHandler() = default;
    IExceptionHandler(const IExceptionHandler&) = default;
    IExceptionHandler& operator=(const IExceptionHandler&) = default;
    IExceptionHandler(IExceptionHandler&&) = default;
    IExceptionHandler& operator=(IExceptionHandler&&) = default;
};

} // namespace vardel::win32
