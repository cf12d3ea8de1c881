#pragma once

#include "BoardJob.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// Which avrdude runs and where the backup goes: as the user named them, else the defaults.
struct TBoardRunSettings {
    std::optional<std::string> Avrdude; // else FindAvrdude's
    std::optional<std::string> Backup;  // a new file; else a new one in the user's backup folder
    std::string HowToNameAvrdude;       // how the user names another avrdude, for messages
};

// What a job's run tells while it goes on, on the thread that runs it. Every front-end shows
// these its own way: the command line on its standard error, a window in a dialog.
class TBoardRunWatch {
public:
    TBoardRunWatch() = default;
    TBoardRunWatch(const TBoardRunWatch&) = delete;
    TBoardRunWatch& operator=(const TBoardRunWatch&) = delete;
    TBoardRunWatch(TBoardRunWatch&&) = delete;
    TBoardRunWatch& operator=(TBoardRunWatch&&) = delete;
    virtual ~TBoardRunWatch() = default;

    // avrdude's messages as they come, for the run `step` of the job.
    virtual void Messages(std::string_view piece, const TAvrdudeStep& step) = 0;
    // How far the run that draws progress bars is, 0 to 1.
    virtual void Progress(double done) = 0;
    // The board has not answered within kWaitNotice; the run gives up at kAnswerTimeout.
    virtual void Waiting() = 0;
    // What the board held before the write is saved in `file`.
    virtual void BackupKept(const std::filesystem::path& file) = 0;
    // Asked about every 100 ms: true ends avrdude at once, and the job with it.
    virtual bool Cancelled() = 0;
};

// Runs the job's avrdude runs, one after the other. Before the run that writes, the backup's file
// is made (a backup that cannot be made stops the job before anything is written); what the
// board held is saved in it whatever the write's end. Throws EBoardError for every failure, a
// cancelled run among them.
void RunBoardJob(TBoardJob& job, const TBoardRunSettings& settings, TBoardRunWatch& watch);

// The avrdude to run: `named`, else the one VARDEL_AVRDUDE names, else the one beside this program
// (the Windows bundle's), else the one on PATH. Throws EBoardError saying what to install when
// there is none, or how to name one (`howToName`: "name it with --avrdude PATH").
std::filesystem::path FindAvrdude(const std::optional<std::string>& named,
                                  std::string_view howToName);

} // namespace vardel
