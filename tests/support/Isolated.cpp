#include "Isolated.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <stdexcept>
#include <string_view>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vardel::test {
namespace {

constexpr uid_t kNobody = 65534;

bool WriteProcFile(const char* path, std::string_view text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC); // NOLINT(cppcoreguidelines-pro-type-vararg)
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Returns an empty string when the isolation is in place, else why not.
std::string Isolate(Isolation isolation) {
    if (isolation == Isolation::Unprivileged) {
        if (::geteuid() != 0) {
            return {};
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            return "cannot drop root privileges";
        }
        return {};
    }
    if (::geteuid() != 0) {
        // Unprivileged users may mount inside a user namespace of their own.
        const std::string uid = std::to_string(::geteuid());
        const std::string gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + gid + " 1")) {
            return "neither root nor allowed to create a user namespace";
        }
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return "cannot create a mount namespace";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "cannot make the mounts private";
    }
    return {};
}

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

bool HandToUnprivilegedUser(const std::filesystem::path& directory) {
    return ::geteuid() != 0 || ::chown(directory.c_str(), kNobody, kNobody) == 0;
}

IsolatedResult RunIsolated(Isolation isolation, const std::function<std::string()>& body) {
    std::array<int, 2> pipeFds{};
    if (::pipe(pipeFds.data()) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string problem = Isolate(isolation);
        std::string report;
        try {
            report = problem.empty() ? "R" + body() : "S" + problem;
        } catch (const std::exception& error) {
            report = std::string("Runexpected exception: ") + error.what();
        }
        WriteAll(pipeFds[1], report);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string output;
    std::array<char, 4096> buffer{};
    for (ssize_t n = 0; (n = ::read(pipeFds[0], buffer.data(), buffer.size())) != 0;) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            break;
        }
        output.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || output.empty()) {
        return {std::nullopt, "child process died"};
    }
    if (output.front() == 'S') {
        return {output.substr(1), {}};
    }
    return {std::nullopt, output.substr(1)};
}

} // namespace vardel::test
