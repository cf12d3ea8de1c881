#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vardel::test {

struct ProgramResult {
    bool ended = false; // by itself (a crash too), within the test's limit
    // Its exit code; for a program ended by a signal 128 and the signal, as a shell says it.
    int exitCode = -1;
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

// Runs argv[0] with the rest as its arguments, its standard output and error kept apart; a run
// longer than a minute is ended and reported as not ended.
ProgramResult RunProgram(const std::vector<std::string>& argv);

} // namespace vardel::test
