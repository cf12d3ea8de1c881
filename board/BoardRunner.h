#pragma once

#include "BackupName.h"
#include "BoardSession.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// Which avrdude runs and where the backup goes: as the user named them, else the defaults.
struct TBoardRunSettings {
    std::optional<std::string> Avrdude; // else FindAvrdude's
    std::optional<std::string> Backup;  // a new file; else a new one in the user's backup folder
};

// What a session tells while it goes on, on the thread that runs it. Every front-end shows these
// its own way: the command line on its standard error, a window in a dialog.
class TBoardRunWatch {
public:
    TBoardRunWatch() = default;
    TBoardRunWatch(const TBoardRunWatch&) = delete;
    TBoardRunWatch& operator=(const TBoardRunWatch&) = delete;
    TBoardRunWatch(TBoardRunWatch&&) = delete;
    TBoardRunWatch& operator=(TBoardRunWatch&&) = delete;
    virtual ~TBoardRunWatch() = default;

    // avrdude's messages as they come.
    virtual void Messages(std::string_view piece) = 0;
    // Which step the session is at, and how far its progress bars are, 0 to 1.
    virtual void Progress(TSessionStage stage, double done) = 0;
    // The board has not answered within kWaitNotice; the session gives up at kAnswerTimeout.
    virtual void Waiting() = 0;
    // What the board held before the write is saved, and synced to disk, in `file`.
    virtual void BackupKept(const std::filesystem::path& file) = 0;
    // Asked about every 100 ms: true asks the session to stop (TBoardSession::Stop).
    virtual bool Cancelled() = 0;
    // A stop came once the write had begun: the write is let finish first.
    virtual void StopWaitsForTheWrite() = 0;
};

// The avrdude to run: `named`, else the one VARDEL_AVRDUDE names, else the one beside this program
// (the Windows bundle's), else the one on PATH. Throws EBoardError saying what to install when
// there is none, or how to name one.
std::filesystem::path FindAvrdude(const std::optional<std::string>& named, TFrontEnd frontEnd);

// The connection's programmer and part as `avrdude` resolves them. Throws EBoardError for one it
// knows not or when it cannot be asked, EBoardSettingError for a name it cannot take.
TResolvedConnection ResolveConnection(const std::filesystem::path& avrdude,
                                      const TBoardConnection& connection);

// Does the task on the board in one avrdude session (TBoardSession) and returns what it did.
// Before a write, the backup's file is made (a backup that cannot be made stops it before anything
// runs), its name with `tag` for a production run's board; the image file avrdude writes from lives
// in a folder of its own, removed at the end.
// Throws EBoardSettingError for a connection avrdude cannot take, EBoardError for every other
// failure, a stop among them.
TBoardOutcome RunBoardTask(const TBoardConnection& connection, const TBoardTask& task,
                           const TBoardTrust& trust, const TBoardRunSettings& settings,
                           TBoardRunWatch& watch, const TBackupTag& tag = {});

} // namespace vardel
