#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// The application title taken from the executable's path: the name after the last "/" or "\",
// cut at its first ".", with every character after the first lower-cased ("VARDEL.EXE" gives
// "Vardel").
std::string TitleFromExecutablePath(std::string_view path);

// An error message as a message box shows it: with "." appended when the message is not empty and
// its last character comes after "." in the character set (letters, digits, ":" and "?" get one;
// ".", " ", "'", ")" and "," do not).
std::string ShownErrorText(std::string_view message);

// The message of an error that left an event handler, as the application shows it: none for the
// silent EAbort, the text of any other error, and an empty text for what carries none.
std::optional<std::string> MessageToShow(const std::exception_ptr& error);

// The message of an error that ended the start-up before the window ran: the error's own text, or,
// for what carries none, a sentence that says the start-up failed.
std::string StartupFailureText(const std::exception_ptr& error);

// The exit code of a start-up that failed; a window that ran and was closed gives 0.
inline constexpr int kStartupFailed = 1;

// Runs a window's start-up, from the application's initialisation to the end of its event loop,
// and returns the exit code: 0 once the window was closed, or kStartupFailed after `show` was
// given the StartupFailureText of an error that ended it.
int RunStartup(const std::function<void()>& startUp,
               const std::function<void(const std::string&)>& show);

} // namespace vardel
