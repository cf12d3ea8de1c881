/*
 * Finds the running program's own file, and looks for a named program in the folders of PATH, in
 * their order, taking the first that holds it as a file.
 */
#include "platform/ProgramSearch.h"

#include <windows.h>

#include <string>

namespace vardel {

std::optional<std::filesystem::path> ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::nullopt;
        }
        // A result that fills the buffer was cut short, so the buffer doubles, 260 to 520 and on,
        // until the path fits with its terminating zero.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

std::optional<std::filesystem::path> FindOnPath(std::string_view name) {
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring folders(size, L'\0');
    // The first call's size counts the terminating zero, the second's result does not; an unset
    // PATH leaves the text empty and the loop unentered.
    folders.resize(GetEnvironmentVariableW(L"PATH", folders.data(), size));
    std::wstring_view rest = folders;
    while (!rest.empty()) {
        const auto semicolon = rest.find(L';');
        std::wstring folder(rest.substr(0, semicolon));
        rest.remove_prefix(semicolon == std::wstring_view::npos ? rest.size() : semicolon + 1);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        const std::filesystem::path directory(folder);
        const auto candidate = directory / ProgramFileName(name);
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        // Relative and empty entries are passed over, so the current folder is never searched
        // through them.
        if (directory.is_absolute() && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::filesystem::path ProgramFileName(std::string_view name) {
    return {std::string(name) + ".exe"};
}

} // namespace vardel
