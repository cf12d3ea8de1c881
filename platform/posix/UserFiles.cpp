/*
 * Works out where the user's backups and run logs belong, creates files that must not exist yet,
 * and ties a temporary folder to an object's life. The folder functions only compute paths from
 * the environment; they create nothing, and neither does CreateNewFile make missing parent
 * folders.
 */
#include "platform/UserFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vardel {

namespace {

// The tool's folder of the user's state: $XDG_STATE_HOME/vardel, else ~/.local/state/vardel.
std::optional<std::filesystem::path> StateFolder() {
    // NOLINTBEGIN(concurrency-mt-unsafe): read once, by one thread
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // NOLINTEND(concurrency-mt-unsafe)
    // A relative XDG_STATE_HOME is to be ignored.
    if (state != nullptr && *state == '/') {
        return std::filesystem::path(state) / "vardel";
    }
    if (home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "vardel";
    }
    // With no absolute path in either variable there is no state folder, and both callers pass the
    // nullopt on.
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> BackupFolder() {
    const auto state = StateFolder();
    return state ? std::optional(*state / "backups") : std::nullopt;
}

std::optional<std::filesystem::path> RunLogFolder() {
    const auto state = StateFolder();
    return state ? std::optional(*state / "runs") : std::nullopt;
}

// O_EXCL makes the check and the creation one step, so an existing file is neither opened nor
// truncated. The new file is empty and closed again on return.
TNewFile CreateNewFile(const std::filesystem::path& path) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Copied first, since later calls may change errno.
        const int error = errno;
        return {error == EEXIST ? TNewFile::TEnd::Exists : TNewFile::TEnd::Failed,
                std::system_category().message(error)};
    }
    ::close(fd);
    return {TNewFile::TEnd::Created, {}};
}

TPrivateFolder::TPrivateFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vardel-XXXXXX").string();
    if (ec) {
        pattern = "/tmp/vardel-XXXXXX";
    }
    if (::mkdtemp(pattern.data()) == nullptr) { // made with mode 0700
        throw std::system_error(errno, std::system_category(), "cannot make a temporary folder");
    }
    // Taken only now, because mkdtemp writes the real name over the X's in the pattern's own
    // buffer.
    path_ = pattern;
}

TPrivateFolder::~TPrivateFolder() {
    std::error_code ec;
    // Errors go into ec, as a destructor must not throw; what cannot be removed stays behind.
    std::filesystem::remove_all(path_, ec);
}

std::string PathArgument(const std::filesystem::path& path) {
    return path.string();
}

} // namespace vardel
