#include "platform/AppendFile.h"

#include "platform/Exceptions.h"
#include "platform/PathText.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vardel {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, int error) {
    throw Exception(PathText(path) + ": " + std::system_category().message(error));
}

} // namespace

void AppendSynced(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    const bool made = !std::filesystem::exists(path, ec);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail(path, errno);
    }
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            Fail(path, error);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(path, error);
    }
    if (::close(fd) != 0) {
        Fail(path, errno);
    }
    if (made) {
        const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
}

} // namespace vardel
