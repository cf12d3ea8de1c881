/*
 * Runs a program to its end for a test and folds the outcome into one ProgramResult: standard
 * error is gathered piece by piece in the callback, standard output is taken whole afterwards.
 */
#include "ProgramRun.h"

#include "platform/Process.h"

namespace vardel::test {

ProgramResult RunProgram(const std::vector<std::string>& argv) {
    constexpr std::chrono::seconds kLimit{60};
    ProgramResult result;
    const TProcessOutcome outcome =
        RunProcess(argv.front(), {argv.begin() + 1, argv.end()},
                   [&](const TProcessPieces& pieces, TProcessInput& input) {
                       input.Close();
                       result.err += pieces.Errors;
                       result.elapsed = pieces.Elapsed;
                       return pieces.Elapsed < kLimit;
                   });
    // A crash on signal 11, for example, is reported as 128 + 11 = 139.
    const bool crashed = outcome.End == TProcessOutcome::TEnd::Crashed;
    result.ended = outcome.End == TProcessOutcome::TEnd::Exited || crashed;
    // A program ended by a signal has the exit status a shell gives it.
    result.exitCode = crashed ? 128 + outcome.ExitCode : outcome.ExitCode;
    result.out = outcome.Output;
    return result;
}

} // namespace vardel::test
