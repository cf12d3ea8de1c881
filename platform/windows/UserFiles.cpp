#include "platform/UserFiles.h"

#include "SystemErrorText.h"

#include <windows.h>

#include <shlobj.h>

namespace vardel {

std::optional<std::filesystem::path> BackupFolder() {
    PWSTR folder = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) != S_OK) {
        CoTaskMemFree(folder);
        return std::nullopt;
    }
    std::filesystem::path backups = std::filesystem::path(folder) / L"Vardel" / L"backups";
    CoTaskMemFree(folder);
    return backups;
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

} // namespace vardel
