#pragma once

#include "ExceptionHandler.h"

#include <string>

namespace vardel::win32 {

class TForm1;

// The application object: its title, the start-up of the window, the message loop, and the way
// every error reaches the user.
class TApplication final : public IExceptionHandler {
public:
    // The title comes from the executable's file name.
    TApplication();

    [[nodiscard]] const std::string& Title() const { return title_; }

    // Initialises COM on the main thread and the common controls.
    void Initialize();

    // Shows the main window with the keyboard focus on its first control and runs the message
    // loop until the window is closed.
    void Run(const TForm1& mainWindow, int show) const;

    // Cancels any mouse capture, ignores a silent EAbort, and shows every other error.
    void HandleException(const std::exception_ptr& error) override;

    // A message box owned by the active window: the message (with the period rule applied), the
    // title as caption, the stop icon and one OK button.
    void ShowException(const std::string& message) const;

private:
    std::string title_;
    bool comInitialized_ = false;
};

} // namespace vardel::win32
