#include "platform/Process.h"

#include "StopSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration)

namespace vardel {
namespace {

using std::chrono::milliseconds;

constexpr int kWatchInterval = 100; // ms
constexpr int kEndInterval = 2;     // ms

// A pipe's two ends, closed when the object ends unless taken.
class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) {
            ends_ = {-1, -1};
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    Pipe(Pipe&&) = delete;
    Pipe& operator=(Pipe&&) = delete;
    ~Pipe() {
        CloseReading();
        CloseWriting();
    }
    [[nodiscard]] bool Valid() const { return ends_[0] >= 0; }
    [[nodiscard]] int Reading() const { return ends_[0]; }
    [[nodiscard]] int Writing() const { return ends_[1]; }
    void CloseReading() { Close(ends_[0]); }
    void CloseWriting() { Close(ends_[1]); }

private:
    static void Close(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    std::array<int, 2> ends_{-1, -1};
};

// Appends what the descriptor has; false once it is at its end.
bool ReadSome(int fd, std::string& into) {
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    into.append(buffer.data(), static_cast<std::size_t>(got));
    return got > 0;
}

// Ends the program and everything it started (its process group), and awaits its end.
void EndGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts the program in a process group of its own, so that a Ctrl-C or a hang-up from the
// terminal reaches this program only, and makes the system kill it when this thread ends (this
// program killed or crashed). posix_spawn cannot ask for the latter, so this forks: the child
// calls only async-signal-safe functions. Its standard input is empty. Returns its pid, or -1 with
// the error in `error`.
pid_t StartInGroup(const char* path, char* const* argv, int output, int errors, int& error) {
    Pipe execResult; // the child's errno if the exec fails; closed by a successful exec
    if (!execResult.Valid()) {
        error = errno;
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = errno;
        return -1;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This program may have ended before the request above: then nothing would kill it.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int nothing =
            ::open("/dev/null", O_RDONLY); // NOLINT(cppcoreguidelines-pro-type-vararg)
        if (nothing >= 0 && ::dup2(nothing, 0) == 0 && ::dup2(output, 1) == 1 &&
            ::dup2(errors, 2) == 2) {
            if (nothing > 2) {
                ::close(nothing);
            }
            ::execve(path, argv, environ);
        }
        const int failed = errno;
        [[maybe_unused]] const ssize_t written =
            ::write(execResult.Writing(), &failed, sizeof(failed));
        ::_exit(127);
    }
    // Also here, so that the group exists before this program may end it.
    ::setpgid(pid, pid);
    execResult.CloseWriting();
    int failed = 0;
    ssize_t got = 0;
    while ((got = ::read(execResult.Reading(), &failed, sizeof(failed))) < 0 && errno == EINTR) {
    }
    if (got == sizeof(failed)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        error = failed;
        return -1;
    }
    return pid;
}

} // namespace

TProcessOutcome RunProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const TProcessWatch& watch) {
    TProcessOutcome outcome;
    Pipe output;
    Pipe errors;
    if (!output.Valid() || !errors.Valid()) {
        outcome.StartError = errno;
        return outcome;
    }
    std::vector<char*> argv;
    std::string programText = program.string();
    argv.push_back(programText.data());
    std::vector<std::string> copies(arguments);
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // From before the start, so that a stop asked for while it starts is not lost.
    const TStopSignals stopSignals;
    const pid_t pid = StartInGroup(programText.c_str(), argv.data(), output.Writing(),
                                   errors.Writing(), outcome.StartError);
    if (pid < 0) {
        return outcome;
    }
    output.CloseWriting();
    errors.CloseWriting();

    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&started] {
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
    };
    bool outputOpen = true;
    bool errorsOpen = true;
    int status = 0;
    for (;;) {
        std::array<pollfd, 2> ready{pollfd{outputOpen ? output.Reading() : -1, POLLIN, 0},
                                    pollfd{errorsOpen ? errors.Reading() : -1, POLLIN, 0}};
        // Once both pipes are at their end, only the program's end is awaited: briefly. A stop
        // signal cuts the wait short.
        ::poll(ready.data(), ready.size(),
               outputOpen || errorsOpen ? kWatchInterval : kEndInterval);
        if (TStopSignals::Asked()) {
            EndGroup(pid);
            outcome.End = TProcessOutcome::TEnd::Interrupted;
            return outcome;
        }
        if (outputOpen && ready[0].revents != 0) {
            outputOpen = ReadSome(output.Reading(), outcome.Output);
        }
        std::string piece;
        if (errorsOpen && ready[1].revents != 0) {
            errorsOpen = ReadSome(errors.Reading(), piece);
        }
        if (!watch(piece, elapsed())) {
            EndGroup(pid);
            outcome.End = TProcessOutcome::TEnd::Stopped;
            return outcome;
        }
        // Once both pipes are at their end, the program has ended or is about to; a program
        // that closed them and runs on is still watched.
        if (!outputOpen && !errorsOpen && ::waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
    }
    outcome.End = TProcessOutcome::TEnd::Exited;
    outcome.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

std::string StartErrorText(int error) {
    return std::system_category().message(error);
}

} // namespace vardel
