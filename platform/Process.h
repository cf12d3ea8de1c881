#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// How a program run by RunProcess ended.
struct TProcessOutcome {
    enum class TEnd {
        Exited,      // by itself, with ExitCode
        Crashed,     // by a fault of its own: a signal on POSIX (ExitCode is its number), an
                     // exception status on Windows (ExitCode is the status)
        Stopped,     // ended by the watch
        Interrupted, // ended by the watch after this program was asked to stop (Ctrl-C,
                     // Ctrl-Break, its terminal or console closed, a request to end it)
        NotStarted,  // could not be started: StartError is the system's error code
    };
    TEnd End = TEnd::NotStarted;
    int ExitCode = -1;
    int StartError = 0;
    std::string Output; // everything it wrote to its standard output
};

// What a running program wrote since the watch was last called, and how long it has run. What it
// wrote to its standard error is always handed on before what it wrote to its standard output
// after it, so that messages come before the prompt that follows them.
struct TProcessPieces {
    std::string_view Output;
    std::string_view Errors;
    std::chrono::milliseconds Elapsed{0};
    bool StopAsked = false; // this program has been asked to stop since the run began
};

// The running program's standard input.
class TProcessInput {
public:
    TProcessInput() = default;
    TProcessInput(const TProcessInput&) = delete;
    TProcessInput& operator=(const TProcessInput&) = delete;
    TProcessInput(TProcessInput&&) = delete;
    TProcessInput& operator=(TProcessInput&&) = delete;

    // Hands `text` to the program whole; false when it no longer reads.
    virtual bool Send(std::string_view text) = 0;
    // Ends the input: the program reads its end.
    virtual void Close() = 0;

protected:
    ~TProcessInput() = default;
};

// Watches a running program: called with what it wrote as it arrives, and at least every 100 ms.
// Returning false ends the program at once.
using TProcessWatch = std::function<bool(const TProcessPieces& pieces, TProcessInput& input)>;

// Runs `program` with `arguments`, each passed on as one argument just as it is: no shell, no
// search, nothing in them is read as a command or a redirection. Its standard input is what the
// watch sends, open until the program ends. The program ends with this one: a Ctrl-C, a closed
// terminal or console or a request to end this program reaches this program only, and the watch
// decides (StopAsked); if this program is killed or crashes, the system ends the program too (on
// Windows with everything it started, on Linux the program itself; there the thread that called
// this must not end before the run). One run at a time in a process.
TProcessOutcome RunProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const TProcessWatch& watch);

// The system's text for a start error of RunProcess.
std::string StartErrorText(int error);

// The system's name for how a program Crashed ("Segmentation fault", "access violation").
std::string CrashText(int exitCode);

} // namespace vardel
