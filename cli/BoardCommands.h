#pragma once

#include "board/BoardConnection.h"
#include "board/BoardRunner.h"
#include "config/ConfigImage.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace vardel::cli {

// The options of `write`, `read` and `restore` that say how avrdude reaches the board.
struct TBoardOptions {
    TBoardConnection Connection;
    std::optional<std::string> Avrdude;  // --avrdude PATH
    bool Quiet = false;                  // -q: none of avrdude's progress
    bool BootLoaderWritesEeprom = false; // --boot-loader-writes-eeprom
    std::optional<std::string> Backup;   // --backup FILE
};

// Where the tool's messages go: `err`, and whether it is a terminal (then avrdude's progress is
// shown there too, unless -q).
struct TMessages {
    std::ostream& Err;
    bool Terminal = false;
};

// A session told on the tool's standard error, as write, read and restore tell it: avrdude's
// progress on a terminal (unless -q), a note while the board has not answered, the backup's path.
std::unique_ptr<TBoardRunWatch> MessagesWatch(const TBoardOptions& options,
                                              const TMessages& messages);

// Writes the image into EEPROM addresses 0 to 7 of the board, verifies it, reads it back and prints
// what the board now holds, as `show` prints a file. What the EEPROM held before is kept in a
// backup file first, whose path goes to the messages. Throws EBoardError for every failure,
// EBoardSettingError for a connection that cannot be handed to avrdude.
void RunWriteCommand(const TBoardOptions& options, const TConfigImage& image, std::ostream& out,
                     const TMessages& messages);

// Reads the board's EEPROM and prints the configuration image at its addresses 0 to 7.
void RunReadCommand(const TBoardOptions& options, bool json, std::ostream& out,
                    const TMessages& messages);

// Puts back what the backup file `backup` holds: addresses 0 to 7 exactly as they were, or with
// `whole` every address, with a write's backup and checks, and prints what the board now holds at
// 0 to 7. The addresses from 8 on that the board holds otherwise than the backup, and that are
// left so, are named in the messages.
void RunRestoreCommand(const TBoardOptions& options, const std::string& backup, bool whole,
                       std::ostream& out, const TMessages& messages);

// Lists the backups in the user's backup folder, oldest first: when, which part and port, and
// what addresses 0 to 7 hold.
void RunBackupsCommand(bool json, std::ostream& out, std::ostream& err);

} // namespace vardel::cli
