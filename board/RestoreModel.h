#pragma once

#include "BackupList.h"
#include "BoardDialogModel.h"
#include "BoardError.h"
#include "BoardSession.h"
#include "FrontEnd.h"
#include "SessionProgress.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vardel {

// Everything the restore of a backup shows, as each front-end draws it.
struct TRestoreView {
    // A row for each backup, newest first: "2026-12-25 10:15:03   /dev/ttyUSB0   m328p   1024
    // bytes, 0 to 7: …"; or the one line that there are none in the folder.
    std::vector<std::string> Backups;
    // Each row's backup file: a front-end that lists them anew keeps the one chosen.
    std::vector<std::string> BackupFiles;
    std::optional<std::size_t> Chosen;
    // What the restore of the chosen backup will change, from the board as just read; or what is
    // to be done first, or why it cannot be put back.
    std::string Preview;
    std::vector<std::string> Changes; // the preview's changes, a line each
    // "Restored and verified: 8 bytes in 3.1 s, 04:20:07", "Nothing restored: …".
    std::string Headline;
    TRunResult Result = TRunResult::None;
    std::string Details;                  // what the board now holds, or the failure's message
    std::optional<TRunProgress> Progress; // while a run goes on
    // For the Board dialog while a run goes on: "Reading the board on …: <step> (<count>) …".
    std::string Status;
    std::optional<TDialogQuestion> Question; // asked before a restore of every address

    bool Running = false;
    bool CanChoose = true;
    bool CanRead = false;
    bool CanRestore = false;
    bool CanRestoreWhole = false;
    bool CanStop = false;
};

// The restore of a backup, whatever draws it: the backups listed, the chosen one's board read in
// a read-only session, what the restore will change there, and the restore, whose own session
// refuses if addresses 0 to 7 then hold other bytes than that read showed. A front-end passes on
// the user's actions and its run's end, and draws View() after each.
class TRestoreModel {
public:
    // Reads a backup's file whole (its Intel HEX text); throws what it cannot read.
    using TReadBackup = std::function<std::string(const std::string& path)>;

    TRestoreModel(TFrontEnd frontEnd, TReadBackup readBackup);

    // The backups found (in any order) in `folder`, which the list names when there are none.
    void SetBackups(std::vector<TBackupEntry> backups, const std::string& folder);
    // The connection the Board dialog has chosen: its part's id and port; or why no run can
    // start (`ready` false). Another board than the one read voids the read.
    void SetConnection(bool ready, const std::string& part, const std::string& port,
                       std::string why = {});
    void Choose(std::optional<std::size_t> row);

    // Reads the board, changing nothing; none when it cannot start now.
    std::optional<TRunRequest> Read(std::chrono::milliseconds now);
    // Puts back the chosen backup at addresses 0 to 7; with `whole`, every address, after the
    // question in View() is answered Yes.
    std::optional<TRunRequest> Restore(bool whole, std::chrono::milliseconds now);
    std::optional<TRunRequest> Answer(bool yes, std::chrono::milliseconds now);
    // Asks the run to stop; true when the front-end is to cancel its run now.
    bool Stop();
    // What to ask when the user closes the dialog (or, with `quitting`, leaves the program) while
    // a run goes on; none: close at once.
    [[nodiscard]] std::optional<TDialogQuestion> CloseQuestion(bool quitting) const;

    // What the run tells.
    void Progress(TSessionStage stage, double done, std::chrono::milliseconds now);
    void Waiting(std::chrono::milliseconds now);
    void Tick(std::chrono::milliseconds now); // about every 250 ms, for the seconds that count
    void StopWaitsForTheWrite();
    void Succeeded(const TBoardOutcome& outcome, std::chrono::milliseconds now, const std::tm& at);
    void Failed(const EBoardError& failure, const std::tm& at);

    [[nodiscard]] const TRestoreView& View() const { return view_; }

private:
    // What the read-only session found on the board.
    struct TBoardRead {
        std::string Port;
        std::string Part;
        TEepromBytes Bytes;
    };
    struct TRun {
        bool Restores = false;
        bool Whole = false;
        TSessionProgress Session;
        bool Stopping = false;
        bool StopWaits = false;
    };

    [[nodiscard]] const TBackupEntry* ChosenBackup() const;
    // Why the chosen backup cannot be put back on the board chosen, or read from it; else empty.
    [[nodiscard]] std::string Refusal() const;
    // The chosen backup's bytes, read again from its file; none, with the headline saying why,
    // when it cannot be read or holds other bytes than listed.
    std::optional<TEepromBytes> LoadChosen();
    std::optional<TRunRequest> Begin(const TEepromBytes& bytes, bool whole,
                                     std::chrono::milliseconds now);
    void ShowProgress(std::chrono::milliseconds now);
    void Update();

    TFrontEnd frontEnd_;
    TReadBackup readBackup_;
    std::vector<TBackupEntry> backups_;
    std::string folder_;
    std::optional<std::size_t> chosen_;
    bool ready_ = false;
    std::string notReady_;
    std::string part_;
    std::string port_;
    std::optional<TBoardRead> read_;
    std::optional<TRun> run_;
    TRestoreView view_;
};

} // namespace vardel
