#include "BoardBackup.h"

#include "BackupName.h"
#include "BoardError.h"
#include "platform/Exceptions.h"
#include "platform/FileReplace.h"
#include "platform/PathText.h"
#include "platform/UserFiles.h"

#include <chrono>
#include <ctime>

namespace vardel {
namespace {

namespace fs = std::filesystem;

// Two writes within a second get names of their own; this many tries are plenty.
constexpr int kNameAttempts = 100;

[[noreturn]] void CannotMake(const fs::path& path, const std::string& why) {
    throw EBoardError("the backup of the board's EEPROM cannot be made as " + PathText(path) +
                      " (" + why +
                      "), so nothing was written to the board; name another file "
                      "with --backup FILE");
}

std::tm LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

} // namespace

TBoardBackup TBoardBackup::Create(const std::optional<std::string>& named, std::string_view port) {
    if (named) {
        const fs::path path = PathFromUtf8(*named);
        const TNewFile made = CreateNewFile(path);
        if (made.End == TNewFile::TEnd::Exists) {
            CannotMake(path, "a file of that name exists, and a backup goes over none");
        }
        if (made.End == TNewFile::TEnd::Failed) {
            CannotMake(path, made.ErrorText);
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
        CannotMake(*folder, ec.message());
    }
    const std::tm now = LocalNow();
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const fs::path path = *folder / PathFromUtf8(BackupFileName(now, port, attempt));
        const TNewFile made = CreateNewFile(path);
        if (made.End == TNewFile::TEnd::Created) {
            return TBoardBackup(path);
        }
        if (made.End == TNewFile::TEnd::Failed) {
            CannotMake(path, made.ErrorText);
        }
    }
    CannotMake(*folder, "every name for this second is taken");
}

void TBoardBackup::Keep(std::string_view before) const {
    if (before.empty()) {
        std::error_code ec;
        fs::remove(path_, ec);
        return;
    }
    try {
        ReplaceFileContents(path_, before);
    } catch (const Exception& error) {
        // The text is the only copy left of what the board held: it goes with the message.
        throw EBoardError("the backup " + PathText(path_) +
                          " of what the board's EEPROM held cannot be saved (" + error.Message() +
                          "); what it held, to keep as a file of its own:\n" + std::string(before));
    }
}

} // namespace vardel
