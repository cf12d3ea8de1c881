/*
 * Locates programs: the running one through its /proc link, others by trying the folders of PATH
 * in order until one holds an executable file of that name.
 */
#include "platform/ProgramSearch.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vardel {

std::optional<std::filesystem::path> ExecutablePath() {
    std::error_code ec;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::nullopt;
    }
    return executable;
}

std::optional<std::filesystem::path> FindOnPath(std::string_view name) {
    const char* path = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe): read at one place
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::filesystem::path folder(std::string(folders.substr(0, colon)));
        // For "/usr/bin:/bin" the colon is at 8, so 9 characters go and "/bin" is left; with no
        // colon the rest is dropped, which ends the loop.
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
        const auto candidate = folder / ProgramFileName(name);
        // Empty and relative entries are skipped, so the current directory is not searched through
        // them. Directories pass X_OK too, hence the further check.
        if (folder.is_absolute() && ::access(candidate.c_str(), X_OK) == 0 &&
            !std::filesystem::is_directory(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::filesystem::path ProgramFileName(std::string_view name) {
    return {std::string(name)};
}

} // namespace vardel
