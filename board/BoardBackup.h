#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vardel {

// The file that keeps what the board's EEPROM held before a write. It is made, new and empty,
// before anything is written to the board, so that a backup that cannot be kept stops the write
// first; a backup is never written over another file.
class TBoardBackup {
public:
    // Makes the file: `named` if given (--backup), else a new one in the user's backup folder,
    // named by the time and the port. Throws EBoardError when it cannot be made.
    static TBoardBackup Create(const std::optional<std::string>& named, std::string_view port);

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

    // Saves what the EEPROM held (Intel HEX). An empty text, what the board never sent whole,
    // removes the file again. Throws EBoardError, with the text, when the file cannot be saved.
    void Keep(std::string_view before) const;

private:
    explicit TBoardBackup(std::filesystem::path path)
        : path_(std::move(path)) {}

    std::filesystem::path path_;
};

} // namespace vardel
