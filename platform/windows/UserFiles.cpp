#include "platform/UserFiles.h"

#include "SystemErrorText.h"
#include "platform/PathText.h"

#include <windows.h>

#include <algorithm>
#include <shlobj.h>
#include <string>
#include <system_error>

namespace vardel {

namespace {

// The tool's folder of the user's own data on this machine: %LOCALAPPDATA%\Vardel.
std::optional<std::filesystem::path> LocalFolder() {
    PWSTR folder = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) != S_OK) {
        CoTaskMemFree(folder);
        return std::nullopt;
    }
    std::filesystem::path local = std::filesystem::path(folder) / L"Vardel";
    CoTaskMemFree(folder);
    return local;
}

} // namespace

std::optional<std::filesystem::path> BackupFolder() {
    const auto local = LocalFolder();
    return local ? std::optional(*local / L"backups") : std::nullopt;
}

std::optional<std::filesystem::path> RunLogFolder() {
    const auto local = LocalFolder();
    return local ? std::optional(*local / L"runs") : std::nullopt;
}

TNewFile CreateNewFile(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return {error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                    ? TNewFile::TEnd::Exists
                    : TNewFile::TEnd::Failed,
                SystemErrorText(error)};
    }
    CloseHandle(file);
    return {TNewFile::TEnd::Created, {}};
}

TPrivateFolder::TPrivateFolder() {
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (ec) {
        throw std::system_error(ec, "cannot find the temporary folder");
    }
    // A new name each try; a folder made in the user's own temporary folder is the user's.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            temporary / (L"vardel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                         std::to_wstring(GetTickCount64() + static_cast<ULONGLONG>(attempt)));
        if (CreateDirectoryW(folder.c_str(), nullptr) != 0) {
            path_ = folder;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "cannot make a temporary folder");
}

TPrivateFolder::~TPrivateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string PathArgument(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const bool ascii = std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return c < 0x80; });
    if (!ascii) {
        const DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
        std::wstring shortPath(length, L'\0');
        if (length > 0 && GetShortPathNameW(wide.c_str(), shortPath.data(), length) + 1 == length) {
            shortPath.resize(length - 1);
            return PathText(shortPath);
        }
    }
    return PathText(path);
}

} // namespace vardel
