#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vardel {

// The folder the user's backups of the board are kept in: $XDG_STATE_HOME/vardel/backups, else
// ~/.local/state/vardel/backups on POSIX; %LOCALAPPDATA%\Vardel\backups on Windows. None when the
// system names no such place (no home).
std::optional<std::filesystem::path> BackupFolder();

// How CreateNewFile ended: created, or not because the name is taken, or not for another reason,
// with the system's text for it.
struct TNewFile {
    enum class TEnd { Created, Exists, Failed };
    TEnd End = TEnd::Failed;
    std::string ErrorText;
};

// Creates `path` as a new, empty file, never over an existing one (nor through a link).
TNewFile CreateNewFile(const std::filesystem::path& path);

} // namespace vardel
