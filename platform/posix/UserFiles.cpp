#include "platform/UserFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace vardel {

std::optional<std::filesystem::path> BackupFolder() {
    // NOLINTBEGIN(concurrency-mt-unsafe): read once, by one thread
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // NOLINTEND(concurrency-mt-unsafe)
    // A relative XDG_STATE_HOME is to be ignored.
    if (state != nullptr && *state == '/') {
        return std::filesystem::path(state) / "vardel" / "backups";
    }
    if (home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "vardel" / "backups";
    }
    return std::nullopt;
}

TNewFile CreateNewFile(const std::filesystem::path& path) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        return {error == EEXIST ? TNewFile::TEnd::Exists : TNewFile::TEnd::Failed,
                std::system_category().message(error)};
    }
    ::close(fd);
    return {TNewFile::TEnd::Created, {}};
}

} // namespace vardel
