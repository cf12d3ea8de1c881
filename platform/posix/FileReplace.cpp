#include "platform/FileReplace.h"

#include "platform/CreateError.h"
#include "platform/Exceptions.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vardel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowCreateErrno(const fs::path& fileName, int error) {
    ThrowCreateError(fileName, std::system_category().message(error));
}

// Closes the descriptor when it goes out of scope, unless it was closed before.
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

struct ExistingTarget {
    bool exists = false;
    mode_t mode = 0; // permission bits of an existing file
};

// Checks that the target could be overwritten in place, without touching it: a file the user
// cannot write, a directory or a read-only file system fails here with the creation error.
// Returns nothing when the name is a symbolic link, which the caller resolves first.
std::optional<ExistingTarget> ProbeTarget(const fs::path& target, const fs::path& fileName) {
    struct stat info {};
    if (::fstatat(AT_FDCWD, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return ExistingTarget{};
        }
        ThrowCreateErrno(fileName, errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowCreateErrno(fileName, EISDIR);
    }
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        ThrowCreateErrno(fileName, errno);
    }
    return ExistingTarget{true, info.st_mode & 07777U};
}

// The file that a symbolic link finally stands for, so that a linked target is replaced where it
// lies and the link stays.
fs::path ResolveLinks(const fs::path& fileName) {
    constexpr int maxLinks = 40;
    fs::path current = fileName;
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        const auto status = fs::symlink_status(current, ec);
        if (ec || !fs::is_symlink(status)) {
            return current;
        }
        if (hops == maxLinks) {
            ThrowCreateErrno(fileName, ELOOP);
        }
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            ThrowCreateErrno(fileName, ec.value());
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
}

// A name no other save of this process has used; O_EXCL settles a clash with anyone else's file.
// (std::random_device costs more than the whole save on machines where it traps to the host.)
std::string UniqueSuffix() {
    static const pid_t pid = ::getpid();
    static unsigned long counter = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(pid) + "-" + std::to_string(++counter) + "-" + std::to_string(now);
}

// Creates a new, empty file with a name of its own in the target's directory.
fs::path CreateTemporaryBeside(const fs::path& target, const fs::path& fileName, int& fd) {
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string name = target.filename().string();
        name.insert(0, 1, '.').append(".tmp-").append(UniqueSuffix());
        fs::path candidate = target.parent_path() / name;
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, // NOLINT
                    0666);
        if (fd >= 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            ThrowCreateErrno(fileName, errno);
        }
    }
    ThrowCreateErrno(fileName, EEXIST);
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
    const fs::path path = directory.empty() ? fs::path(".") : directory;
    const FileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); // NOLINT
    if (dir.Valid()) {
        ::fsync(dir.Get());
    }
}

// A device, a FIFO or a socket cannot be replaced by a file, and must not be: it is written in
// place, as any program writes to it. Returns false when the name (after its links) is no such
// thing.
bool WriteIntoSpecialFile(const fs::path& fileName, std::string_view bytes) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        return false;
    }
    // /dev/stdout and its kind are links to "pipe:[...]" names that only open() understands.
    FileDescriptor file(::open(fileName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)); // NOLINT
    if (!file.Valid()) {
        ThrowCreateErrno(fileName, errno);
    }
    if (!WriteAll(file.Get(), bytes) || !file.Close()) {
        throw EWriteError();
    }
    return true;
}

} // namespace

void ReplaceFileContents(const fs::path& fileName, std::string_view bytes) {
    if (WriteIntoSpecialFile(fileName, bytes)) {
        return;
    }
    fs::path target = fileName;
    auto existing = ProbeTarget(target, fileName);
    if (!existing) {
        target = ResolveLinks(fileName);
        existing = ProbeTarget(target, fileName);
        if (!existing) {
            ThrowCreateErrno(fileName, ELOOP);
        }
    }

    int fd = -1;
    const fs::path temporary = CreateTemporaryBeside(target, fileName, fd);
    FileDescriptor file(fd);
    const auto discard = [&temporary] {
        ::unlink(temporary.c_str());
    };

    if (existing->exists) {
        // Best effort: a file system without permission bits keeps its defaults.
        ::fchmod(file.Get(), existing->mode);
    }
    if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0 || !file.Close()) {
        discard();
        throw EWriteError();
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        discard();
        ThrowCreateErrno(fileName, error);
    }
    SyncDirectory(target.parent_path());
}

} // namespace vardel
