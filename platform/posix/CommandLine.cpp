#include "platform/CommandLine.h"

namespace vardel {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

// POSIX streams never translate line ends, and terminals take the locale's text.
TStandardStreams::TStandardStreams() = default;
TStandardStreams::~TStandardStreams() = default;

} // namespace vardel
