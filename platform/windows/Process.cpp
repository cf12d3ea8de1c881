#include "platform/Process.h"

#include "ArgumentQuoting.h"
#include "ConsoleStop.h"
#include "SystemErrorText.h"
#include "WideText.h"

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

// A pipe whose writing end the child inherits.
bool MakePipe(Handle& reading, Handle& writing) {
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    return CreatePipe(reading.Out(), writing.Out(), &inherited, 0) != 0 &&
           SetHandleInformation(reading.Get(), HANDLE_FLAG_INHERIT, 0) != 0;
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
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle job;
    if (!MakePipe(outputReading, outputWriting) || !MakePipe(errorsReading, errorsWriting) ||
        !MakeEndingJob(job)) {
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
    startup.hStdInput = input.Get();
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
    input.Close();

    const ULONGLONG started = GetTickCount64();
    bool outputOpen = true;
    bool errorsOpen = true;
    for (;;) {
        // A stop asked for goes first, also when the program has ended meanwhile.
        const std::array<HANDLE, 2> events{TConsoleStop::Event(), processHandle.Get()};
        const DWORD woken =
            WaitForMultipleObjects(events.size(), events.data(), FALSE, kPollInterval);
        if (woken == WAIT_OBJECT_0) {
            EndJob(job.Get(), processHandle.Get());
            outcome.End = TProcessOutcome::TEnd::Interrupted;
            return outcome;
        }
        const bool exited = woken == WAIT_OBJECT_0 + 1;
        if (outputOpen) {
            outputOpen = ReadAvailable(outputReading.Get(), outcome.Output);
        }
        std::string piece;
        if (errorsOpen) {
            errorsOpen = ReadAvailable(errorsReading.Get(), piece);
        }
        if (!watch(piece, milliseconds(GetTickCount64() - started))) {
            EndJob(job.Get(), processHandle.Get());
            outcome.End = TProcessOutcome::TEnd::Stopped;
            return outcome;
        }
        // An ended program's pipes are read to their end first.
        if (exited && !outputOpen && !errorsOpen) {
            break;
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    outcome.End = TProcessOutcome::TEnd::Exited;
    outcome.ExitCode = static_cast<int>(exitCode);
    return outcome;
}

std::string StartErrorText(int error) {
    return SystemErrorText(static_cast<DWORD>(error));
}

} // namespace vardel
