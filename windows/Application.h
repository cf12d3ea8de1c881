#pragma once

#include "ExceptionHandler.h"

#include <functional>
#include <optional>
#include <string>

namespace vardel::win32 {

class TForm1;

// COM on the calling thread, for as long as the object lives.
class TComApartment {
public:
    TComApartment();
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;
    TComApartment(TComApartment&&) = delete;
    TComApartment& operator=(TComApartment&&) = delete;
    ~TComApartment();

private:
    bool initialized_;
};

// The application object: its title, the start-up of the window, the message loop, and the way
// every error reaches the user.
class TApplication final : public IExceptionHandler {
public:
    // The title comes from the executable's file name.
    TApplication();

    [[nodiscard]] const std::string& Title() const { return title_; }

    // Initialises COM on the main thread, until the application object ends (after the window),
    // and the common controls.
    void Initialize();

    // Shows the main window with the keyboard focus on its first control and runs the message
    // loop until the window is closed.
    void Run(const TForm1& mainWindow, int show) const;

    // Cancels any mouse capture, ignores a silent EAbort, and shows every other error.
    void HandleException(const std::exception_ptr& error) override;

    // A message box owned by the active window: the message (with the period rule applied), the
    // title as caption, the stop icon and one OK button.
    void ShowException(const std::string& message) const;

    // Runs the start-up, from Initialize to the end of Run, and returns the exit code: 0 once the
    // window was closed, or kStartupFailed after showing the message of an error that ended it.
    int RunStartup(const std::function<void()>& startUp) const;

private:
    std::string title_;
    std::optional<TComApartment> com_;
};

} // namespace vardel::win32
