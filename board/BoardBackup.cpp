#include "BoardBackup.h"

#include "BackupName.h"
#include "BoardError.h"
#include "config/HexReader.h"
#include "platform/ClockTime.h"
#include "platform/Exceptions.h"
#include "platform/FileReplace.h"
#include "platform/PathText.h"
#include "platform/UserFiles.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

namespace vardel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void CannotMake(const fs::path& path, const std::string& why,
                             const std::string& howToName) {
    throw EBoardError("the backup of the board's EEPROM cannot be made as " + PathText(path) +
                      " (" + why + "), so nothing was written to the board; " + howToName);
}

} // namespace

TBoardBackup TBoardBackup::Create(const std::optional<std::string>& named, std::string_view part,
                                  std::string_view port, const std::string& howToName,
                                  const TBackupTag& tag) {
    if (named) {
        const fs::path path = PathFromUtf8(*named);
        const TNewFile made = CreateNewFile(path);
        if (made.End == TNewFile::TEnd::Exists) {
            CannotMake(path, "a file of that name exists, and a backup goes over none", howToName);
        }
        if (made.End == TNewFile::TEnd::Failed) {
            CannotMake(path, made.ErrorText, howToName);
        }
        return TBoardBackup(path);
    }
    const auto folder = BackupFolder();
    if (!folder) {
        throw EBoardError("there is no folder for the backup of the board's EEPROM (no home "
                          "folder is set), so nothing was written to the board");
    }
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) {
        CannotMake(*folder, ec.message(), howToName);
    }
    const std::tm now = LocalTimeOf(TimeNow());
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const fs::path path = *folder / PathFromUtf8(BackupFileName(now, part, port, attempt, tag));
        const TNewFile made = CreateNewFile(path);
        if (made.End == TNewFile::TEnd::Created) {
            return TBoardBackup(path);
        }
        if (made.End == TNewFile::TEnd::Failed) {
            CannotMake(path, made.ErrorText, howToName);
        }
    }
    CannotMake(*folder, "every name for this second is taken", howToName);
}

void TBoardBackup::Keep(std::string_view before) const {
    try {
        // A new file beside it, flushed to disk, takes its place, and the folder is synced.
        ReplaceFileContents(path_, before);
    } catch (const Exception& error) {
        throw EBoardError("the backup " + PathText(path_) +
                          " of what the board's EEPROM holds cannot be saved (" + error.Message() +
                          "), so nothing was written to the board");
    }
}

std::vector<TBackupEntry> ListBackups() {
    std::vector<TBackupEntry> backups;
    const auto folder = BackupFolder();
    std::error_code ec;
    if (!folder) {
        return backups;
    }
    for (const auto& file : fs::directory_iterator(*folder, ec)) {
        std::error_code sized;
        const auto size = fs::file_size(file.path(), sized);
        if (sized || !file.is_regular_file(sized)) {
            continue;
        }
        std::string text;
        if (size <= kMaxHexTextSize) {
            std::ifstream in(file.path(), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        auto entry = DescribeBackup(PathText(file.path().filename()), PathText(file.path()), text);
        if (entry && size > kMaxHexTextSize) {
            entry->Problem = HexTextTooLargeMessage(PathText(file.path().filename()));
        }
        if (entry) {
            backups.push_back(std::move(*entry));
        }
    }
    // Their names begin with the time: in the order of their names, oldest first.
    std::sort(
        backups.begin(), backups.end(),
        [](const TBackupEntry& one, const TBackupEntry& other) { return one.File < other.File; });
    return backups;
}

std::string BackupFolderText() {
    const auto folder = BackupFolder();
    return folder ? PathText(*folder) : "the backup folder (no home folder is set)";
}

void TBoardBackup::Discard() const {
    std::error_code ec;
    fs::remove(path_, ec);
}

} // namespace vardel
