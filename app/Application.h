#pragma once

#include "ui/ExceptionHandler.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace vardel {

// The application object: its title, the start-up of the window, the event loop, and the way
// every error reaches the user.
class TApplication final : public IExceptionHandler {
public:
    // The title comes from the executable's file name.
    explicit TApplication(const QString& executablePath);

    [[nodiscard]] const std::string& Title() const { return title_; }

    // Sets the window icon and loads the window's font and makes it the application's; call once
    // the Qt application exists.
    void Initialize();

    // Shows the main window with the design font and runs the event loop until it is closed.
    void Run(QWidget& mainWindow);

    // Cancels any mouse grab, ignores a silent EAbort, and shows every other error.
    void HandleException(QObject* sender, const std::exception_ptr& error) override;

    // A modal message box owned by the active window: the message (with the period rule applied),
    // the title as caption, the stop icon and one OK button.
    void ShowException(const std::string& message) const;

    // Runs the start-up, from Initialize to the end of Run, and returns the exit code: 0 once the
    // window was closed, or kStartupFailed after showing the message of an error that ended it.
    int RunStartup(const std::function<void()>& startUp) const;

private:
    std::string title_;
    QString fontFamily_;
};

} // namespace vardel
