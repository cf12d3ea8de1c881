#include "platform/FileReplace.h"

#include "SystemErrorText.h"
#include "platform/CreateError.h"
#include "platform/Exceptions.h"

#include <windows.h>

#include <optional>
#include <string>

namespace vardel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowCreateErrorCode(const fs::path& fileName, DWORD error) {
    ThrowCreateError(fileName, SystemErrorText(error));
}

// Closes the handle when it goes out of scope, unless it was closed before.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&&) = delete;
    FileHandle& operator=(FileHandle&&) = delete;
    ~FileHandle() {
        if (Valid()) {
            CloseHandle(handle_);
        }
    }
    [[nodiscard]] HANDLE Get() const { return handle_; }
    [[nodiscard]] bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

bool WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
                0 ||
            written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// Checks that the target could be overwritten in place, without touching it: a read-only file or
// a directory is refused as Windows refuses to open it for writing, and any other file is opened
// for writing as an overwrite would and closed again at once, which fails for a read-only medium
// or a file another program holds open. Returns the attributes of an existing target.
std::optional<DWORD> ProbeTarget(const fs::path& fileName) {
    const DWORD attributes = GetFileAttributesW(fileName.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            ThrowCreateErrorCode(fileName, error);
        }
        return std::nullopt;
    }
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ThrowCreateErrorCode(fileName, ERROR_ACCESS_DENIED);
    }
    const FileHandle existing(CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.Valid()) {
        ThrowCreateErrorCode(fileName, GetLastError());
    }
    return attributes;
}

// The file an existing name finally stands for, through symbolic links and junctions, so that it
// is replaced where it lies and the link stays.
fs::path ResolvedPath(const fs::path& fileName) {
    const FileHandle file(CreateFileW(fileName.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        ThrowCreateErrorCode(fileName, GetLastError());
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file.Get(), path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) {
            ThrowCreateErrorCode(fileName, GetLastError());
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

// A device (NUL, CON, COM1, a printer port) or a pipe cannot be replaced by a file: it is written
// in place, as any program writes to it. Returns false when the name is a file on a disk, or
// nothing that can be opened; the replace then reports what is wrong with it.
bool WriteIntoDevice(const fs::path& fileName, std::string_view bytes) {
    FileHandle device(CreateFileW(fileName.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device.Valid() || GetFileType(device.Get()) == FILE_TYPE_DISK) {
        return false;
    }
    if (!WriteAll(device.Get(), bytes) || !device.Close()) {
        throw EWriteError();
    }
    return true;
}

// A name no other save of this process has used; CREATE_NEW settles a clash with anyone else's.
std::wstring UniqueSuffix() {
    static const DWORD process = GetCurrentProcessId();
    static unsigned long counter = 0;
    return std::to_wstring(process) + L"-" + std::to_wstring(++counter) + L"-" +
           std::to_wstring(GetTickCount64());
}

// Creates a new, empty file with a name of its own in the target's directory.
fs::path CreateTemporaryBeside(const fs::path& target, const fs::path& fileName, HANDLE& handle) {
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::wstring name = target.filename().wstring();
        name.insert(0, 1, L'.').append(L".tmp-").append(UniqueSuffix());
        fs::path candidate = target.parent_path() / name;
        handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return candidate;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            ThrowCreateErrorCode(fileName, error);
        }
    }
    ThrowCreateErrorCode(fileName, ERROR_FILE_EXISTS);
}

} // namespace

void ReplaceFileContents(const fs::path& fileName, std::string_view bytes) {
    if (WriteIntoDevice(fileName, bytes)) {
        return;
    }
    const std::optional<DWORD> attributes = ProbeTarget(fileName);
    const fs::path target = attributes ? ResolvedPath(fileName) : fileName;

    HANDLE handle = INVALID_HANDLE_VALUE;
    const fs::path temporary = CreateTemporaryBeside(target, fileName, handle);
    FileHandle file(handle);
    const auto discard = [&temporary] {
        DeleteFileW(temporary.c_str());
    };

    if (!WriteAll(file.Get(), bytes) || FlushFileBuffers(file.Get()) == 0 || !file.Close()) {
        if (file.Valid()) {
            file.Close(); // an open file cannot be deleted
        }
        discard();
        throw EWriteError();
    }
    // The system's replace keeps the old file's security descriptor and attributes.
    const bool replaced =
        attributes ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                   : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) {
        const DWORD error = GetLastError();
        discard();
        ThrowCreateErrorCode(fileName, error);
    }
    if (attributes) {
        // Wine's replace does not carry the attributes over; Windows' has already.
        SetFileAttributesW(target.c_str(), *attributes);
    }
}

} // namespace vardel
