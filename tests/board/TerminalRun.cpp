#include "TerminalRun.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace vardel::test {

using std::chrono::milliseconds;

TerminalRun::TerminalRun(const std::vector<std::string>& argv) {
    std::vector<char*> words;
    std::vector<std::string> copies = argv;
    words.reserve(copies.size() + 1);
    for (auto& word : copies) {
        words.push_back(word.data());
    }
    words.push_back(nullptr);
    pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ < 0) {
        throw std::runtime_error("no pseudo-terminal for the program");
    }
    if (pid_ == 0) {
        ::execv(words[0], words.data());
        ::_exit(127);
    }
}

TerminalRun::~TerminalRun() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(terminal_);
}

bool TerminalRun::Read(milliseconds within) {
    pollfd ready{terminal_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(within.count())) <= 0) {
        return false;
    }
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(terminal_, buffer.data(), buffer.size());
    if (got <= 0) {
        return false; // the program has ended: the terminal has no other side
    }
    shown_.append(buffer.data(), static_cast<std::size_t>(got));
    return true;
}

bool TerminalRun::WaitFor(const std::string& text, milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (const auto at = shown_.find(text, found_); at != std::string::npos) {
            found_ = at + text.size();
            return true;
        }
        const auto left =
            std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= milliseconds(0) || !Read(left)) {
            return false;
        }
    }
}

void TerminalRun::Type(const std::string& keys) const {
    if (::write(terminal_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("the keys were not typed");
    }
}

int TerminalRun::Wait() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            break;
        }
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid_, SIGKILL);
        }
        // What it still shows is read, so that it never stands still on a full terminal.
        Read(milliseconds(50));
    }
    pid_ = -1;
    while (Read(milliseconds(0))) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace vardel::test
