// What a program run by RunProcess reads and writes: its input from the watch, its messages before
// the output that follows them, and a crash told apart from an exit.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vardel {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 10s;

struct ShellRun {
    TProcessOutcome Outcome;
    std::string Errors;
};

// Runs a shell command; `reply` is called with each piece of output and may send on.
ShellRun RunShell(const std::string& command,
                  const std::function<void(std::string_view, TProcessInput&)>& reply = {}) {
    ShellRun run;
    run.Outcome = RunProcess("/bin/sh", {"-c", command},
                             [&](const TProcessPieces& pieces, TProcessInput& input) {
                                 run.Errors += pieces.Errors;
                                 if (reply) {
                                     reply(pieces.Output, input);
                                 }
                                 return pieces.Elapsed < kLimit;
                             });
    return run;
}

TEST(ProcessIo, WhatTheWatchSendsIsTheProgramsInput) {
    bool asked = false;
    const ShellRun run =
        RunShell("echo name?; read name; echo \"hello $name\"",
                 [&asked](std::string_view output, TProcessInput& input) {
                     if (!asked && output.find("name?") != std::string_view::npos) {
                         asked = input.Send("vardel\n");
                     }
                 });
    EXPECT_TRUE(asked);
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Exited);
    EXPECT_EQ(run.Outcome.Output, "name?\nhello vardel\n");
}

TEST(ProcessIo, AClosedInputIsItsEnd) {
    const ShellRun run = RunShell("cat; echo end", [](std::string_view, TProcessInput& input) {
        input.Send("all\n");
        input.Close();
    });
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Exited);
    EXPECT_EQ(run.Outcome.Output, "all\nend\n");
}

// A program that prints a message and then a prompt: the message is handed on no later than the
// prompt, whichever pipe the system fills first.
TEST(ProcessIo, MessagesComeNoLaterThanTheOutputAfterThem) {
    for (int round = 0; round < 20; ++round) {
        std::string errors;
        bool promptBeforeMessage = false;
        RunProcess("/bin/sh", {"-c", "echo message >&2; printf 'prompt> '"},
                   [&](const TProcessPieces& pieces, TProcessInput& /*input*/) {
                       errors += pieces.Errors;
                       if (pieces.Output.find("prompt> ") != std::string_view::npos &&
                           errors.find("message") == std::string::npos) {
                           promptBeforeMessage = true;
                       }
                       return pieces.Elapsed < kLimit;
                   });
        ASSERT_FALSE(promptBeforeMessage) << "round " << round;
    }
}

TEST(ProcessIo, AProgramEndedBySignalHasCrashed) {
    const ShellRun run = RunShell("kill -SEGV $$");
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Crashed);
    EXPECT_EQ(run.Outcome.ExitCode, 11);
    EXPECT_EQ(CrashText(run.Outcome.ExitCode), "signal 11, Segmentation fault");
}

TEST(ProcessIo, InputAfterTheProgramHasGoneIsRefusedQuietly) {
    bool sent = true;
    const ShellRun run =
        RunShell("exec 0<&-; sleep 0.2", [&sent](std::string_view, TProcessInput& input) {
            if (sent) {
                sent = input.Send(std::string(1 << 20, 'x'));
            }
        });
    EXPECT_FALSE(sent);
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Exited);
}

} // namespace
} // namespace vardel
