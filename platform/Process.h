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
        Stopped,     // ended by the watch
        Interrupted, // ended because this program was asked to stop (Ctrl-C, Ctrl-Break, its
                     // terminal or console closed, a request to end it)
        NotStarted,  // could not be started: StartError is the system's error code
    };
    TEnd End = TEnd::NotStarted;
    int ExitCode = -1;
    int StartError = 0;
    std::string Output; // everything it wrote to its standard output
};

// Watches a running program: called with each piece of its standard error as it arrives, and
// with an empty piece at least every 100 ms, with the time since the start. Returning false
// ends the program at once.
using TProcessWatch =
    std::function<bool(std::string_view errorOutput, std::chrono::milliseconds elapsed)>;

// Runs `program` with `arguments`, each passed on as one argument just as it is: no shell, no
// search, nothing in them is read as a command or a redirection. Its standard input is empty.
// The program ends with this one: a Ctrl-C, a closed terminal or console or a request to end
// this program reaches this program only, which then ends the program and everything it started,
// awaits its end and reports Interrupted; if this program is killed or crashes, the system ends
// the program too (on Windows with everything it started, on Linux the program itself; there
// the thread that called this must not end before the run). One run at a time in a process.
TProcessOutcome RunProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const TProcessWatch& watch);

// The system's text for a start error of RunProcess.
std::string StartErrorText(int error);

} // namespace vardel
