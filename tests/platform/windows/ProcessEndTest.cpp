// A program run by RunProcess ends with the program that runs it, in each way Windows ends a
// console program. This test program is three in one: the tests (run without arguments), the
// runner ("run": runs this program as the sleeper through RunProcess, says the sleeper's process
// id and then how the run ended) and the sleeper ("sleep": says its id, then sleeps).
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <tlhelp32.h>

namespace vardel {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr DWORD kSleep = 60000; // ms: a sleeper still there at the checks was not ended
constexpr auto kBound = 10s;

int Sleep() {
    (void)std::fprintf(stderr, "%lu\n", GetCurrentProcessId());
    (void)std::fflush(stderr);
    ::Sleep(kSleep);
    return 0;
}

int Run() {
    bool told = false;
    std::string errors;
    const TProcessOutcome outcome = RunProcess(
        *ExecutablePath(), {"sleep"}, [&](const TProcessPieces& pieces, TProcessInput& /*input*/) {
            errors += pieces.Errors;
            if (!told && errors.find('\n') != std::string::npos) {
                std::printf("sleeper %s", errors.c_str());
                (void)std::fflush(stdout);
                told = true;
            }
            return !pieces.StopAsked;
        });
    std::printf("ended: %s\n", outcome.End == TProcessOutcome::TEnd::Interrupted ? "interrupted"
                               : outcome.End == TProcessOutcome::TEnd::Exited    ? "exited"
                                                                                 : "otherwise");
    return 0;
}

// Whether a process of that id runs, as a snapshot of all processes shows.
bool Running(DWORD id) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != 0 && !found;
         more = Process32NextW(snapshot, &entry)) {
        found = entry.th32ProcessID == id;
    }
    CloseHandle(snapshot);
    return found;
}

// Whether the process is gone within kBound; one still there then is ended.
bool GoneInTime(DWORD id) {
    const auto until = steady_clock::now() + kBound;
    while (Running(id)) {
        if (steady_clock::now() > until) {
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
                TerminateProcess(process, 1);
                CloseHandle(process);
            }
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The runner, on this test's console, its standard output read here.
class TRunner {
public:
    TRunner() {
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        HANDLE writing = nullptr;
        CreatePipe(&output_, &writing, &inherited, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writing;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring commandLine = L"\"" + ExecutablePath()->wstring() + L"\" run";
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &process) != 0) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            id_ = process.dwProcessId;
        }
        CloseHandle(writing);
        const std::string first = ReadLine();
        if (first.rfind("sleeper ", 0) == 0) {
            sleeper_ = std::stoul(first.substr(8));
        }
    }
    TRunner(const TRunner&) = delete;
    TRunner& operator=(const TRunner&) = delete;
    TRunner(TRunner&&) = delete;
    TRunner& operator=(TRunner&&) = delete;
    ~TRunner() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        CloseHandle(output_);
    }

    [[nodiscard]] HANDLE Process() const { return process_; }
    [[nodiscard]] DWORD Id() const { return id_; }
    [[nodiscard]] DWORD Sleeper() const { return sleeper_; }

    // The next line of its output, without the line break; empty at its end.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        DWORD got = 0;
        while (ReadFile(output_, &c, 1, &got, nullptr) != 0 && got == 1 && c != '\n') {
            if (c != '\r') {
                line += c;
            }
        }
        return line;
    }

    // Whether it ended by itself within kBound, with exit code 0.
    bool EndedWell() const {
        DWORD code = 1;
        return WaitForSingleObject(process_, DWORD{10000}) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process_, &code) != 0 && code == 0;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
    DWORD id_ = 0;
    DWORD sleeper_ = 0;
};

bool HasConsole() {
    if (GetConsoleWindow() != nullptr || GetConsoleCP() != 0) {
        return true;
    }
    if (std::getenv("VARDEL_REQUIRE_CONSOLE") != nullptr) { // NOLINT(concurrency-mt-unsafe)
        ADD_FAILURE() << "no console";
    }
    return false;
}

TEST(ProcessEnd, TheProgramDiesWithATerminatedRunner) {
    TRunner runner;
    ASSERT_NE(runner.Sleeper(), 0U);
    ASSERT_TRUE(Running(runner.Sleeper()));
    TerminateProcess(runner.Process(), 1);
    WaitForSingleObject(runner.Process(), INFINITE);
    EXPECT_TRUE(GoneInTime(runner.Sleeper()));
}

// The Ctrl-C reaches the runner; the sleeper, on a hidden console of its own, gets nothing of it:
// the runner must end it. (Wine's console sends Ctrl-C only, no Ctrl-Break: the runner's handler
// takes both alike.)
TEST(ProcessEnd, CtrlCEndsTheRunAndItsProgram) {
    if (!HasConsole()) {
        GTEST_SKIP() << "no console here";
    }
    TRunner runner;
    ASSERT_NE(runner.Sleeper(), 0U);
    // A Ctrl-C goes to every process on the console: this one ignores it for the time, from
    // after the runner's start, which would inherit that.
    SetConsoleCtrlHandler(nullptr, TRUE);
    EXPECT_NE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0) << GetLastError();
    EXPECT_EQ(runner.ReadLine(), "ended: interrupted");
    EXPECT_TRUE(runner.EndedWell());
    SetConsoleCtrlHandler(nullptr, FALSE);
    EXPECT_TRUE(GoneInTime(runner.Sleeper()));
}

} // namespace
} // namespace vardel

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "sleep") {
        return vardel::Sleep();
    }
    if (argc == 2 && std::string(argv[1]) == "run") {
        return vardel::Run();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
