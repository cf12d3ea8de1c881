#include "FileReplace.h"

#include "Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vardel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowCreateError(const fs::path& shownPath, int error) {
    std::string systemText = std::system_category().message(error);
    const auto end = systemText.find_last_not_of(" .");
    systemText.erase(end == std::string::npos ? 0 : end + 1);
    throw EFCreateError("Datei \"" + shownPath.string() + "\" kann nicht erstellt werden. " +
                        systemText);
}

// Closes the descriptor when it goes out of scope, unless it was released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int Get() const { return fd_; }
    [[nodiscard]] bool Valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The file that the name finally stands for, following symbolic links, so that a linked target is
// replaced where it lies and the link stays.
fs::path ResolveLinks(const fs::path& shownPath) {
    constexpr int maxLinks = 40;
    fs::path current = shownPath;
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        const auto status = fs::symlink_status(current, ec);
        if (ec || !fs::is_symlink(status)) {
            return current;
        }
        if (hops == maxLinks) {
            ThrowCreateError(shownPath, ELOOP);
        }
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            ThrowCreateError(shownPath, ec.value());
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
}

// Opens the existing target for writing, as an in-place overwrite would, without changing it.
// Returns its permission bits, or nothing when it does not exist yet.
std::optional<mode_t> ProbeExistingTarget(const fs::path& target, const fs::path& shownPath) {
    const FileDescriptor probe(
        ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)); // NOLINT
    if (!probe.Valid()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        ThrowCreateError(shownPath, errno);
    }
    struct stat info {};
    if (::fstat(probe.Get(), &info) != 0) {
        ThrowCreateError(shownPath, errno);
    }
    return info.st_mode & 07777U;
}

// Creates a new, empty file with a name of its own in the target's directory.
fs::path CreateTemporaryBeside(const fs::path& target, const fs::path& shownPath, int& fd) {
    std::random_device entropy;
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        fs::path candidate = target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                                     std::to_string(entropy()));
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, // NOLINT
                    0666);
        if (fd >= 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            ThrowCreateError(shownPath, errno);
        }
    }
    ThrowCreateError(shownPath, EEXIST);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Flushes the directory entry of the rename to disk. The new contents are already in place, so a
// directory that cannot be synced (some file systems refuse) is not an error.
void SyncDirectory(const fs::path& directory) {
    const FileDescriptor dir(
        ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); // NOLINT
    if (dir.Valid()) {
        ::fsync(dir.Get());
    }
}

} // namespace

void ReplaceFileContents(const fs::path& fileName, std::string_view bytes) {
    std::error_code ec;
    const fs::path shownPath = fs::absolute(fileName, ec).lexically_normal();
    if (ec) {
        ThrowCreateError(fileName, ec.value());
    }
    const fs::path target = ResolveLinks(shownPath);
    const auto existingMode = ProbeExistingTarget(target, shownPath);

    int fd = -1;
    const fs::path temporary = CreateTemporaryBeside(target, shownPath, fd);
    FileDescriptor file(fd);
    const auto discard = [&temporary] {
        ::unlink(temporary.c_str());
    };

    if (existingMode) {
        // Best effort: a file system without permission bits keeps its defaults.
        ::fchmod(file.Get(), *existingMode);
    }
    if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0 || !file.Close()) {
        discard();
        throw EWriteError();
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        discard();
        ThrowCreateError(shownPath, error);
    }
    SyncDirectory(target.parent_path());
}

} // namespace vardel
