#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vardel::test {

// A program run on a pseudo-terminal of its own, as from a person's shell: its standard input,
// output and error are the terminal, what is typed there reaches it, and Ctrl-C ("\x03") sends
// it SIGINT through the terminal's line discipline, as a real Ctrl-C does.
class TerminalRun {
public:
    explicit TerminalRun(const std::vector<std::string>& argv);
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;
    TerminalRun(TerminalRun&&) = delete;
    TerminalRun& operator=(TerminalRun&&) = delete;
    ~TerminalRun(); // a program still running is killed

    // Reads what the program shows until `text` comes after what an earlier call found; false
    // when it does not within `within` (or the program ends first).
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds within = std::chrono::seconds(60));
    void Type(const std::string& keys) const;
    // Waits for the program's end (at most a minute; then it is killed): its exit code, or 128
    // and the signal that ended it.
    int Wait();

    [[nodiscard]] const std::string& Shown() const { return shown_; }

private:
    bool Read(std::chrono::milliseconds within);

    pid_t pid_ = -1;
    int terminal_ = -1; // the controlling side
    std::string shown_;
    std::size_t found_ = 0; // where the next WaitFor looks from
};

} // namespace vardel::test
