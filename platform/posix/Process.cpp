#include "platform/Process.h"

#include "StopSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

// Appends everything the descriptor (not blocking) has now; false once it is at its end.
bool ReadAvailable(int fd, std::string& into) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0) {
            return false;
        }
        if (got < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        into.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The program's standard input: one end of a socket pair, which (unlike a pipe) takes a write
// after the program has gone with an error instead of a SIGPIPE.
class Input final : public TProcessInput {
public:
    explicit Input(int fd)
        : fd_(fd) {}
    bool Send(std::string_view text) override {
        while (!text.empty()) {
            const ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                return false;
            }
            text.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    void Close() override { ::shutdown(fd_, SHUT_WR); }

private:
    int fd_;
};

// Both ends of a socket pair, closed when the object ends.
class SocketPair {
public:
    SocketPair() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_.data()) != 0) {
            ends_ = {-1, -1};
        }
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    SocketPair(SocketPair&&) = delete;
    SocketPair& operator=(SocketPair&&) = delete;
    ~SocketPair() {
        CloseTheirs();
        if (ends_[0] >= 0) {
            ::close(ends_[0]);
        }
    }
    [[nodiscard]] bool Valid() const { return ends_[0] >= 0; }
    [[nodiscard]] int Ours() const { return ends_[0]; }
    [[nodiscard]] int Theirs() const { return ends_[1]; }
    void CloseTheirs() {
        if (ends_[1] >= 0) {
            ::close(ends_[1]);
            ends_[1] = -1;
        }
    }

private:
    std::array<int, 2> ends_{-1, -1};
};

void SetNotBlocking(int fd) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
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
// calls only async-signal-safe functions. Returns its pid, or -1 with the error in `error`.
pid_t StartInGroup(const char* path, char* const* argv, int input, int output, int errors,
                   int& error) {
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
        if (::dup2(input, 0) == 0 && ::dup2(output, 1) == 1 && ::dup2(errors, 2) == 2) {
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
    SocketPair input;
    Pipe output;
    Pipe errors;
    if (!input.Valid() || !output.Valid() || !errors.Valid()) {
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
    const pid_t pid = StartInGroup(programText.c_str(), argv.data(), input.Theirs(),
                                   output.Writing(), errors.Writing(), outcome.StartError);
    if (pid < 0) {
        return outcome;
    }
    input.CloseTheirs();
    output.CloseWriting();
    errors.CloseWriting();
    SetNotBlocking(output.Reading());
    SetNotBlocking(errors.Reading());
    Input sending(input.Ours());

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
        // The standard error is read after the standard output, so that it holds everything
        // written before the output handed on with it.
        const std::size_t outputBefore = outcome.Output.size();
        if (outputOpen) {
            outputOpen = ReadAvailable(output.Reading(), outcome.Output);
        }
        std::string errorPiece;
        if (errorsOpen) {
            errorsOpen = ReadAvailable(errors.Reading(), errorPiece);
        }
        const TProcessPieces pieces{std::string_view(outcome.Output).substr(outputBefore),
                                    errorPiece, elapsed(), TStopSignals::Asked()};
        if (!watch(pieces, sending)) {
            EndGroup(pid);
            outcome.End = pieces.StopAsked ? TProcessOutcome::TEnd::Interrupted
                                           : TProcessOutcome::TEnd::Stopped;
            return outcome;
        }
        // Once both pipes are at their end, the program has ended or is about to; a program
        // that closed them and runs on is still watched.
        if (!outputOpen && !errorsOpen && ::waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
    }
    if (WIFSIGNALED(status)) {
        outcome.End = TProcessOutcome::TEnd::Crashed;
        outcome.ExitCode = WTERMSIG(status);
    } else {
        outcome.End = TProcessOutcome::TEnd::Exited;
        outcome.ExitCode = WEXITSTATUS(status);
    }
    return outcome;
}

std::string StartErrorText(int error) {
    return std::system_category().message(error);
}

std::string CrashText(int exitCode) {
    const char* name = ::sigdescr_np(exitCode);
    return "signal " + std::to_string(exitCode) + (name != nullptr ? std::string(", ") + name : "");
}

} // namespace vardel
