// A program run by RunProcess ends with the program that runs it. Each case runs in a forked
// process that leads a process group of its own, as a program started from a terminal does (a
// Ctrl-C there is a SIGINT to that whole group), and that takes in the orphans of its
// descendants, so that how each of them ended can be awaited.
#include "platform/Process.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vardel {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

// Long enough that a program still there at the checks was not ended; the checks wait far less.
constexpr auto kSleep = "30";
constexpr auto kBound = 10s;

// Runs `body` in a forked process as above and returns what it returned.
std::string InOwnGroup(const std::function<std::string()>& body) {
    std::array<int, 2> report{};
    if (::pipe2(report.data(), O_CLOEXEC) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setpgid(0, 0);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const std::string text = body();
        [[maybe_unused]] const ssize_t written = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    std::array<char, 4096> buffer{};
    for (ssize_t got = 0; (got = ::read(report[0], buffer.data(), buffer.size())) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        text += "the case's process died of signal " + std::to_string(WTERMSIG(status));
    }
    return text;
}

// How an orphan taken in by this process ended, awaited for at most kBound; a program still
// running then is killed.
std::string OrphanEnd(pid_t pid) {
    const auto until = steady_clock::now() + kBound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "still running";
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                               : "exited with " + std::to_string(WEXITSTATUS(status));
}

std::string EndName(TProcessOutcome::TEnd end) {
    switch (end) {
    case TProcessOutcome::TEnd::Exited:
        return "exited";
    case TProcessOutcome::TEnd::Crashed:
        return "crashed";
    case TProcessOutcome::TEnd::Stopped:
        return "stopped";
    case TProcessOutcome::TEnd::Interrupted:
        return "interrupted";
    case TProcessOutcome::TEnd::NotStarted:
        return "not started";
    }
    return "?";
}

struct EndCase {
    const char* name;
    int signal;        // sent to the whole process group once the program runs; 0 for none
    bool ignoredFirst; // whether the signal was ignored before the run
    const char* expected;
};

class ProcessEnd : public testing::TestWithParam<EndCase> {};

// A shell that started a program of its own: both must end, the one the shell started too.
TEST_P(ProcessEnd, EndsTheProgramAndWhatItStarted) {
    const EndCase& row = GetParam();
    const std::string report = InOwnGroup([&row] {
        if (row.ignoredFirst) {
            (void)std::signal(row.signal, SIG_IGN);
        }
        pid_t shell = 0;
        pid_t sleeper = 0;
        std::string errors;
        steady_clock::time_point sent;
        const TProcessOutcome outcome = RunProcess(
            "/bin/sh", {"-c", std::string("sleep ") + kSleep + " & echo $$ $! >&2; wait"},
            [&](const TProcessPieces& pieces, TProcessInput& /*input*/) {
                errors += pieces.Errors;
                if (sleeper == 0 && errors.find('\n') != std::string::npos) {
                    std::istringstream(errors) >> shell >> sleeper;
                    sent = steady_clock::now();
                    ::kill(0, row.signal);
                }
                // A stop that counts ends the run at once; without one, the watch ends it a
                // second after the signal.
                return !pieces.StopAsked && (sleeper == 0 || steady_clock::now() - sent < 1s);
            });
        const bool inTime = steady_clock::now() - sent < kBound;
        struct sigaction after {};
        ::sigaction(row.signal == 0 ? SIGINT : row.signal, nullptr, &after);
        const bool restored = after.sa_handler == (row.ignoredFirst ? SIG_IGN : SIG_DFL);
        return EndName(outcome.End) + (inTime ? " in time" : " late") +
               (::kill(shell, 0) != 0 && errno == ESRCH ? "; shell gone" : "; shell there") +
               "; its program " + OrphanEnd(sleeper) +
               (restored ? "; handling restored" : "; handling not restored");
    });
    EXPECT_EQ(report, row.expected);
}

constexpr auto kInterrupted =
    "interrupted in time; shell gone; its program killed by signal 9; handling restored";
constexpr auto kStopped =
    "stopped in time; shell gone; its program killed by signal 9; handling restored";

INSTANTIATE_TEST_SUITE_P(Process, ProcessEnd,
                         testing::Values(EndCase{"CtrlC", SIGINT, false, kInterrupted},
                                         EndCase{"Termination", SIGTERM, false, kInterrupted},
                                         EndCase{"HangUp", SIGHUP, false, kInterrupted},
                                         EndCase{"IgnoredHangUp", SIGHUP, true, kStopped},
                                         EndCase{"Watch", 0, false, kStopped}),
                         test::CaseName());

// The program that runs it is killed, so nothing of it can end the program: the system does.
TEST(ProcessRunner, ItsProgramDiesWhenItIsKilled) {
    const std::string report = InOwnGroup([] {
        std::array<int, 2> started{};
        if (::pipe2(started.data(), O_CLOEXEC) != 0) {
            return std::string("pipe failed");
        }
        const pid_t runner = ::fork();
        if (runner == 0) {
            ::close(started[0]);
            std::string errors;
            RunProcess("/bin/sh", {"-c", std::string("echo $$ >&2; exec sleep ") + kSleep},
                       [&](const TProcessPieces& pieces, TProcessInput& /*input*/) {
                           errors += pieces.Errors;
                           if (errors.find('\n') != std::string::npos) {
                               [[maybe_unused]] const ssize_t written =
                                   ::write(started[1], errors.data(), errors.size());
                               errors.clear();
                           }
                           return true;
                       });
            ::_exit(0);
        }
        ::close(started[1]);
        std::array<char, 64> line{};
        const ssize_t got = ::read(started[0], line.data(), line.size() - 1);
        ::close(started[0]);
        ::kill(runner, SIGKILL);
        ::waitpid(runner, nullptr, 0);
        const pid_t program = got > 0 ? std::stoi(line.data()) : 0;
        return program > 0 ? "the program " + OrphanEnd(program) : std::string("no program");
    });
    EXPECT_EQ(report, "the program killed by signal 9");
}

} // namespace
} // namespace vardel
