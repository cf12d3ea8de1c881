#pragma once

#include "BackupList.h"
#include "BackupName.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardel {

// The file that keeps what the board's EEPROM held before a write. It is made, new and empty,
// before anything is written to the board, so that a backup that cannot be kept stops the write
// first; a backup is never written over another file.
class TBoardBackup {
public:
    // Makes the file: `named` if given (--backup), else a new one in the user's backup folder,
    // named by the time, the part, the port and a run's tag. Throws EBoardError, saying how to
    // name another (`howToName`), when it cannot be made.
    static TBoardBackup Create(const std::optional<std::string>& named, std::string_view part,
                               std::string_view port, const std::string& howToName,
                               const TBackupTag& tag = {});

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

    // Saves what the EEPROM held (Intel HEX) and syncs it to disk, the folder too. Throws
    // EBoardError when the file cannot be saved.
    void Keep(std::string_view before) const;

    // Removes the file, still empty: the board was never read whole.
    void Discard() const;

private:
    explicit TBoardBackup(std::filesystem::path path)
        : path_(std::move(path)) {}

    std::filesystem::path path_;
};

// The backups in the user's backup folder, oldest first; none when there is no folder.
std::vector<TBackupEntry> ListBackups();

// The user's backup folder in words, for messages.
std::string BackupFolderText();

} // namespace vardel
