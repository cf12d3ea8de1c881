#pragma once

#include <string>
#include <vector>

namespace vardel {

// The program's arguments after its name, as UTF-8 text whatever the system's code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Whether standard error is a terminal (on Windows, a console) that a person reads.
bool StandardErrorIsTerminal();
// Whether standard input is one, where a person types.
bool StandardInputIsTerminal();

// Makes standard input and output pass bytes through unchanged, with no line-end translation, and
// a console show the UTF-8 text written to it, for as long as the object lives. The console is
// shared with the shell that started the program: its own code page comes back at the end.
class TStandardStreams {
public:
    TStandardStreams();
    TStandardStreams(const TStandardStreams&) = delete;
    TStandardStreams& operator=(const TStandardStreams&) = delete;
    TStandardStreams(TStandardStreams&&) = delete;
    TStandardStreams& operator=(TStandardStreams&&) = delete;
    ~TStandardStreams(); // NOLINT(performance-trivially-destructible): not so on Windows

private:
    [[maybe_unused]] unsigned previousConsoleCodePage_ = 0; // 0: none to restore (Windows only)
};

} // namespace vardel
