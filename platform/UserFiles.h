#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vardel {

// The folder the user's backups of the board are kept in: $XDG_STATE_HOME/vardel/backups, else
// ~/.local/state/vardel/backups on POSIX; %LOCALAPPDATA%\Vardel\backups on Windows. None when the
// system names no such place (no home).
std::optional<std::filesystem::path> BackupFolder();

// The folder production runs keep their logs in, beside the backups: $XDG_STATE_HOME/vardel/runs,
// else ~/.local/state/vardel/runs; %LOCALAPPDATA%\Vardel\runs on Windows.
std::optional<std::filesystem::path> RunLogFolder();

// How CreateNewFile ended: created, or not because the name is taken, or not for another reason,
// with the system's text for it.
struct TNewFile {
    enum class TEnd { Created, Exists, Failed };
    TEnd End = TEnd::Failed;
    std::string ErrorText;
};

// Creates `path` as a new, empty file, never over an existing one (nor through a link).
TNewFile CreateNewFile(const std::filesystem::path& path);

// A new folder of this user's alone in the system's temporary folder, removed with what it holds
// when the object ends. Throws std::system_error when it cannot be made.
class TPrivateFolder {
public:
    TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;
    TPrivateFolder(TPrivateFolder&&) = delete;
    TPrivateFolder& operator=(TPrivateFolder&&) = delete;
    ~TPrivateFolder();

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file's path as another program takes it as an argument: UTF-8 on POSIX; on Windows, where a
// program reads its arguments in the system's ANSI code page, the short form of a path that has
// characters beyond ASCII.
std::string PathArgument(const std::filesystem::path& path);

} // namespace vardel
