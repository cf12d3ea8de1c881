// What a program run by RunProcess reads and writes on Windows: its input from the watch, its
// messages before the output that follows them, a fault of its own told apart from an exit, and
// its end when the watch says so.
// This test program is also the program run: with an argument it is one of the children below.
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 20s;

// Asks for a name on its output and greets what it reads.
int Ask() {
    std::cout << "name?" << std::flush;
    std::string name;
    std::getline(std::cin, name);
    std::cout << "hello " << name << "\n" << std::flush;
    return 0;
}

// Copies its input to its output, to the input's end.
int Copy() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << line << "\n";
    }
    std::cout << "end\n" << std::flush;
    return 0;
}

// A message, then a prompt after it.
int MessageThenPrompt() {
    std::cerr << "message\n" << std::flush;
    std::cout << "prompt> " << std::flush;
    return 0;
}

// Closes its input and lives on a moment.
int CloseInput() {
    CloseHandle(GetStdHandle(STD_INPUT_HANDLE));
    Sleep(200);
    return 0;
}

[[noreturn]] void Fault() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1; // NOLINT(clang-analyzer-core.NullDereference): the fault is the point
    std::abort();
}

struct TChildRun {
    TProcessOutcome Outcome;
    std::string Errors;
};

// Runs this program as the child `mode`; `reply` is called with each piece of output and may
// send on.
TChildRun RunChild(const std::string& mode,
                   const std::function<void(std::string_view, TProcessInput&)>& reply = {}) {
    TChildRun run;
    run.Outcome = RunProcess(*ExecutablePath(), {mode},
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
    const TChildRun run = RunChild("ask", [&asked](std::string_view output, TProcessInput& input) {
        if (!asked && output.find("name?") != std::string_view::npos) {
            asked = input.Send("vardel\n");
        }
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Exited);
    EXPECT_EQ(run.Outcome.Output, "name?hello vardel\r\n");
}

TEST(ProcessIo, AClosedInputIsItsEnd) {
    const TChildRun run = RunChild("copy", [](std::string_view, TProcessInput& input) {
        input.Send("all\n");
        input.Close();
    });
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Exited);
    EXPECT_EQ(run.Outcome.Output, "all\r\nend\r\n");
}

// The message is handed on no later than the prompt written after it, whichever pipe the system
// fills first.
TEST(ProcessIo, MessagesComeNoLaterThanTheOutputAfterThem) {
    for (int round = 0; round < 20; ++round) {
        std::string errors;
        bool promptBeforeMessage = false;
        RunProcess(*ExecutablePath(), {"message-then-prompt"},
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

TEST(ProcessIo, AnAccessViolationHasCrashed) {
    const TChildRun run = RunChild("fault");
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Crashed);
    EXPECT_EQ(static_cast<DWORD>(run.Outcome.ExitCode), DWORD{0xC0000005});
    EXPECT_EQ(CrashText(run.Outcome.ExitCode), "exception 0xC0000005, access violation");
}

TEST(ProcessIo, AnExitCodeBelowTheExceptionStatusesIsAnExit) {
    const TChildRun run = RunChild("exit-3");
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Exited);
    EXPECT_EQ(run.Outcome.ExitCode, 3);
}

// A watch that says no ends a program that waits for more input, at once.
TEST(ProcessIo, AWatchThatSaysNoEndsTheProgram) {
    bool sent = false;
    const TProcessOutcome outcome = RunProcess(
        *ExecutablePath(), {"copy"}, [&sent](const TProcessPieces& pieces, TProcessInput& input) {
            if (!sent) {
                sent = input.Send("line\n");
            }
            return pieces.Output.find("line") == std::string_view::npos && pieces.Elapsed < kLimit;
        });
    EXPECT_EQ(outcome.End, TProcessOutcome::TEnd::Stopped);
    EXPECT_EQ(outcome.Output, "line\r\n");
}

TEST(ProcessIo, InputAfterTheProgramHasGoneIsRefusedQuietly) {
    bool sent = true;
    const TChildRun run = RunChild("close-input", [&sent](std::string_view, TProcessInput& input) {
        if (sent) {
            sent = input.Send(std::string(std::size_t{1} << 20, 'x'));
        }
    });
    EXPECT_FALSE(sent);
    EXPECT_EQ(run.Outcome.End, TProcessOutcome::TEnd::Exited);
}

} // namespace
} // namespace vardel

int main(int argc, char** argv) {
    if (argc == 2) {
        const std::string mode = argv[1];
        if (mode == "ask") {
            return vardel::Ask();
        }
        if (mode == "copy") {
            return vardel::Copy();
        }
        if (mode == "message-then-prompt") {
            return vardel::MessageThenPrompt();
        }
        if (mode == "close-input") {
            return vardel::CloseInput();
        }
        if (mode == "fault") {
            vardel::Fault();
        }
        if (mode == "exit-3") {
            return 3;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
