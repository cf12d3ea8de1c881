#include "platform/CommandLine.h"

#include <unistd.h>

namespace vardel {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

// POSIX streams never translate line ends, and terminals take the locale's text.
TStandardStreams::TStandardStreams() = default;
TStandardStreams::~TStandardStreams() = default;

} // namespace vardel
