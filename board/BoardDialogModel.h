#pragma once

#include "BoardError.h"
#include "BoardSession.h"
#include "FrontEnd.h"
#include "SessionProgress.h"
#include "config/ConfigImage.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vardel {

// What the user asks of the board in the Board dialog.
enum class TBoardAction {
    Write,   // the form's image into addresses 0 to 7
    Read,    // what the board holds
    PutBack, // what the board held before the last write, from its backup
};

// How the last run ended; each has its own headline words, not only its own colour.
enum class TRunResult {
    None,        // no run yet
    Succeeded,   // written and verified, or read
    NothingDone, // nothing written (or read)
    MayHoldPart, // the write had begun: what the board held before is in the backup
};

// A question the dialog asks: Yes goes on, No leaves things as they are.
struct TDialogQuestion {
    std::string Text;
    std::string Yes;
    std::string No;
    bool operator==(const TDialogQuestion&) const = default;
};

// What to ask when the user closes a dialog (or, with `quitting`, leaves the program) while its
// run at the board on `port` goes on.
TDialogQuestion RunCloseQuestion(bool writes, const std::string& port, bool quitting);

// Everything the Board dialog shows, as each front-end draws it.
struct TBoardDialogView {
    // What Write puts in, following the form as it changes; or why it writes nothing now.
    std::string Preview;
    // "Written and verified: 8 bytes in 4.7 s, 00:03:37", "Nothing written: the board on
    // /dev/ttyUSB1 did not answer within 18 s"; empty before the first run.
    std::string Headline;
    TRunResult Result = TRunResult::None;
    // What the board holds, or the failure's whole message; and where the backup is.
    std::string Details;
    // After a write or a put-back, what it changed on the board ("X-Axis: 2400 → 400 steps"), or
    // the one line that it changed nothing.
    std::vector<std::string> Changes;
    std::optional<TRunProgress> Progress; // while a run goes on
    // For the main window while a run goes on: "Writing the board on /dev/ttyUSB0 …".
    std::string Status;
    std::optional<TDialogQuestion> Question; // asked before the next run can start
    // Why no run can start now, as SetReady was told ("choose the controller's chip"); else empty.
    std::string NotReady;
    // While another dialog's run has the board, its status: no run starts here meanwhile.
    std::string OtherRun;

    bool Running = false;
    bool ChoicesEditable = true; // programmer, port, part and baud rate
    bool CanWrite = false;
    bool CanRead = false;
    bool CanStop = false;
    bool CanPutBack = false;
};

// A run for the front-end to start now with the connection the user chose (RunBoardTask).
struct TRunRequest {
    TBoardTask Task;
    TBoardTrust Trust;
};

// The Board dialog's behaviour, whatever draws it: what is shown and enabled, what each action
// starts, and what a run's end means to the user. A front-end passes on the user's actions and what
// its run tells, with the time of a steady clock, and draws View() after each.
class TBoardDialogModel {
public:
    explicit TBoardDialogModel(TFrontEnd frontEnd);

    // The form's image as it is now, or none with the form's own reason for refusing its settings.
    void SetImage(std::optional<TConfigImage> image, std::string refusal = {});
    // Whether a run can start at all: avrdude found and a part chosen; else why not.
    void SetReady(bool ready, std::string why = {});
    // Another dialog's run has the board now (its status, "Restoring a backup on …"), or none
    // (empty): while it runs, no run starts here.
    void SetOtherRun(std::string status);

    // Starts the action on the board at `port`; none when it cannot start now.
    std::optional<TRunRequest> Start(TBoardAction action, const std::string& port,
                                     std::chrono::milliseconds now);
    // The answer to the question in View(): Yes starts the run it asked about.
    std::optional<TRunRequest> Answer(bool yes, std::chrono::milliseconds now);
    // Asks the run to stop; true when the front-end is to cancel its run now.
    bool Stop();
    // The run started never reached the board (the user chose no port in the page's chooser):
    // the dialog shows what it showed before it.
    void Abandon();
    // What to ask when the user closes the dialog (or, with `quitting`, leaves the program) while
    // a run goes on; none: close at once.
    [[nodiscard]] std::optional<TDialogQuestion> CloseQuestion(bool quitting) const;

    // What the run tells.
    void Progress(TSessionStage stage, double done, std::chrono::milliseconds now);
    void Waiting(std::chrono::milliseconds now);
    void Tick(std::chrono::milliseconds now); // about every 250 ms, for the seconds that count
    void BackupKept(std::string path);
    void StopWaitsForTheWrite();
    void Succeeded(const TBoardOutcome& outcome, std::chrono::milliseconds now, const std::tm& at);
    void Failed(const EBoardError& failure, const std::tm& at);

    [[nodiscard]] const TBoardDialogView& View() const { return view_; }

private:
    struct TRun {
        TBoardAction Action = TBoardAction::Write;
        TBoardTrust Trust;
        TSessionProgress Session;
        TConfigImage Image{}; // a write's or a put-back's
        bool Stopping = false;
        bool StopWaits = false;
    };
    // What the last write left to put back.
    struct TPutBack {
        TEepromBytes Before;
        std::string Backup;
        std::string Port;
        TConfigImage Written{};
        TBoardTrust Trust;
    };

    TRunRequest Begin(TBoardAction action, std::string port, const TBoardTrust& trust,
                      std::chrono::milliseconds now);
    void Ended();
    void ShowProgress(std::chrono::milliseconds now);
    void Update();
    [[nodiscard]] std::string Preview() const;

    TFrontEnd frontEnd_;
    std::optional<TConfigImage> image_;
    std::string imageRefusal_;
    bool ready_ = false;
    std::string otherRun_;
    std::string notReady_;
    std::optional<TRun> run_;
    std::string backup_; // the running write's, once kept
    std::optional<TPutBack> putBack_;
    // The run a Yes to the question starts.
    std::optional<TRun> asked_;
    TBoardDialogView view_;
    TBoardDialogView beforeRun_; // what the last run's end showed, for a run abandoned
};

} // namespace vardel
