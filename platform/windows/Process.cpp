#include "platform/Process.h"

#include "ArgumentQuoting.h"
#include "ConsoleStop.h"
#include "SystemErrorText.h"
#include "WideText.h"
#include "platform/IntConversion.h"

#include <windows.h>

#include <array>

namespace vardel {
namespace {

using std::chrono::milliseconds;

constexpr DWORD kPollInterval = 20; // ms between looks at the pipes

// Closes the handle when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle)
        : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() { Close(); }
    [[nodiscard]] HANDLE Get() const { return handle_; }
    HANDLE* Out() { return &handle_; }
    void Close() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// A pipe whose writing end (or, for the child's input, reading end) the child inherits.
bool MakePipe(Handle& reading, Handle& writing, bool childReads = false) {
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    return CreatePipe(reading.Out(), writing.Out(), &inherited, 0) != 0 &&
           SetHandleInformation(childReads ? writing.Get() : reading.Get(), HANDLE_FLAG_INHERIT,
                                0) != 0;
}

// Appends what the pipe holds now, without waiting; false once it is at its end.
bool ReadAvailable(HANDLE pipe, std::string& into) {
    DWORD available = 0;
    if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0) {
        return false; // the writing end is closed
    }
    while (available > 0) {
        std::array<char, 4096> buffer{};
        DWORD got = 0;
        const DWORD wanted = available < buffer.size() ? available : DWORD{buffer.size()};
        if (ReadFile(pipe, buffer.data(), wanted, &got, nullptr) == 0 || got == 0) {
            return false;
        }
        into.append(buffer.data(), got);
        available -= got;
    }
    return true;
}

// The program's standard input: the writing end of a pipe. A write after the program has gone
// fails, with no signal to catch.
class Input final : public TProcessInput {
public:
    explicit Input(Handle& pipe)
        : pipe_(pipe) {}
    bool Send(std::string_view text) override {
        while (!text.empty()) {
            DWORD sent = 0;
            const DWORD wanted = text.size() < 65536 ? static_cast<DWORD>(text.size()) : 65536;
            if (pipe_.Get() == nullptr ||
                WriteFile(pipe_.Get(), text.data(), wanted, &sent, nullptr) == 0 || sent == 0) {
                return false;
            }
            text.remove_prefix(sent);
        }
        return true;
    }
    void Close() override { pipe_.Close(); }

private:
    Handle& pipe_;
};

// An exception status (NTSTATUS of severity error, 0xC0000000 and up) as a process's exit code:
// the process ended by a fault of its own, such as an access violation.
bool IsExceptionStatus(DWORD exitCode) {
    return (exitCode & 0xC0000000U) == 0xC0000000U;
}

// A job that ends every process in it once its last handle is closed: when this program ends in
// any way, killed and crashed too, the system ends what it started.
bool MakeEndingJob(Handle& job) {
    *job.Out() = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    return job.Get() != nullptr &&
           SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits)) != 0;
}

// Ends everything in the job and awaits the end of the program.
void EndJob(HANDLE job, HANDLE process) {
    TerminateJobObject(job, 1);
    WaitForSingleObject(process, INFINITE);
}

} // namespace

TProcessOutcome RunProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const TProcessWatch& watch) {
    TProcessOutcome outcome;
    Handle outputReading;
    Handle outputWriting;
    Handle errorsReading;
    Handle errorsWriting;
    Handle inputReading;
    Handle inputWriting;
    Handle job;
    if (!MakePipe(outputReading, outputWriting) || !MakePipe(errorsReading, errorsWriting) ||
        !MakePipe(inputReading, inputWriting, true) || !MakeEndingJob(job)) {
        outcome.StartError = static_cast<int>(GetLastError());
        return outcome;
    }

    std::vector<std::wstring> words{program.wstring()};
    for (const auto& argument : arguments) {
        words.push_back(WideFromUtf8(argument));
    }
    std::wstring commandLine = CommandLineOf(words);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputReading.Get();
    startup.hStdOutput = outputWriting.Get();
    startup.hStdError = errorsWriting.Get();
    PROCESS_INFORMATION process{};
    // From before the start, so that a Ctrl-C while it starts is not lost.
    const TConsoleStop consoleStop;
    // The program is named whole, so that nothing is searched for, the current folder least. It
    // gets a console of its own that is never shown: a Ctrl-C in the user's console reaches this
    // program only, which decides. It starts only once it is in the job, so that nothing it
    // starts escapes it.
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, nullptr,
                       nullptr, &startup, &process) == 0) {
        outcome.StartError = static_cast<int>(GetLastError());
        return outcome;
    }
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
    if (AssignProcessToJobObject(job.Get(), processHandle.Get()) == 0) {
        outcome.StartError = static_cast<int>(GetLastError());
        TerminateProcess(processHandle.Get(), 1);
        WaitForSingleObject(processHandle.Get(), INFINITE);
        return outcome;
    }
    ResumeThread(threadHandle.Get());
    outputWriting.Close();
    errorsWriting.Close();
    inputReading.Close();
    Input sending(inputWriting);

    const ULONGLONG started = GetTickCount64();
    bool outputOpen = true;
    bool errorsOpen = true;
    bool stopAsked = false;
    for (;;) {
        const std::array<HANDLE, 2> events{TConsoleStop::Event(), processHandle.Get()};
        const DWORD woken =
            WaitForMultipleObjects(stopAsked ? 1 : events.size(),
                                   stopAsked ? &events[1] : events.data(), FALSE, kPollInterval);
        // The stop event stays set: once seen, only the program's end is waited for.
        stopAsked = stopAsked || woken == WAIT_OBJECT_0;
        const bool exited = WaitForSingleObject(processHandle.Get(), 0) == WAIT_OBJECT_0;
        // The standard error is read after the standard output, so that it holds everything
        // written before the output handed on with it.
        const std::size_t outputBefore = outcome.Output.size();
        if (outputOpen) {
            outputOpen = ReadAvailable(outputReading.Get(), outcome.Output);
        }
        std::string errorPiece;
        if (errorsOpen) {
            errorsOpen = ReadAvailable(errorsReading.Get(), errorPiece);
        }
        const TProcessPieces pieces{std::string_view(outcome.Output).substr(outputBefore),
                                    errorPiece, milliseconds(GetTickCount64() - started),
                                    stopAsked};
        if (!watch(pieces, sending)) {
            EndJob(job.Get(), processHandle.Get());
            outcome.End =
                stopAsked ? TProcessOutcome::TEnd::Interrupted : TProcessOutcome::TEnd::Stopped;
            return outcome;
        }
        // An ended program's pipes are read to their end first.
        if (exited && !outputOpen && !errorsOpen) {
            break;
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    outcome.End = IsExceptionStatus(exitCode) ? TProcessOutcome::TEnd::Crashed
                                              : TProcessOutcome::TEnd::Exited;
    outcome.ExitCode = static_cast<int>(exitCode);
    return outcome;
}

std::string StartErrorText(int error) {
    return SystemErrorText(static_cast<DWORD>(error));
}

std::string CrashText(int exitCode) {
    std::string text = "exception 0x" + IntToHex(exitCode, 8);
    switch (static_cast<DWORD>(exitCode)) {
    case 0xC0000005:
        text += ", access violation";
        break;
    case 0xC00000FD:
        text += ", stack overflow";
        break;
    case 0xC0000409:
        text += ", stack buffer overrun";
        break;
    default:
        break;
    }
    return text;
}

} // namespace vardel
