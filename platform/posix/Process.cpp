#include "platform/Process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.Writing(), 1);
    posix_spawn_file_actions_adddup2(&actions, errors.Writing(), 2);
    std::vector<char*> argv;
    std::string programText = program.string();
    argv.push_back(programText.data());
    std::vector<std::string> copies(arguments);
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, programText.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        outcome.StartError = spawned;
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
        // Once both pipes are at their end, only the program's end is awaited: briefly.
        ::poll(ready.data(), ready.size(),
               outputOpen || errorsOpen ? kWatchInterval : kEndInterval);
        if (outputOpen && ready[0].revents != 0) {
            outputOpen = ReadSome(output.Reading(), outcome.Output);
        }
        std::string piece;
        if (errorsOpen && ready[1].revents != 0) {
            errorsOpen = ReadSome(errors.Reading(), piece);
        }
        if (!watch(piece, elapsed())) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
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
