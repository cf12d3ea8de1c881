#include "BoardDialogModel.h"

#include "AvrdudeCommand.h"
#include "BackupList.h"
#include "ProgrammerAnswer.h"
#include "RunText.h"
#include "config/ImageSettings.h"
#include "config/ImageText.h"
#include "platform/ApplicationText.h"

#include <algorithm>
#include <utility>

namespace vardel {
namespace {

using std::chrono::milliseconds;

constexpr auto kEllipsis = " \u2026";

// What a run is called in its headline and in the main window.
struct TActionWords {
    const char* Done;       // "Written and verified"
    const char* Nothing;    // "Nothing written"
    const char* Unfinished; // "The write did not finish"
    const char* Running;    // "Writing the board on "
};

TActionWords WordsOf(TBoardAction action) {
    switch (action) {
    case TBoardAction::Write:
        return {"Written and verified", "Nothing written", "The write did not finish",
                "Writing the board on "};
    case TBoardAction::Read:
        return {"Read", "Nothing read", "The read did not finish", "Reading the board on "};
    case TBoardAction::PutBack:
        break;
    }
    return {"Put back and verified", "Nothing put back", "The put-back did not finish",
            "Putting back what the board on "};
}

TConfigImage FirstEight(const TEepromBytes& bytes) {
    TConfigImage image{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    return image;
}

// What addresses 0 to 7 hold, as lines: the settings of a configuration, else what the bytes are.
std::string HoldsText(const TConfigImage& image) {
    if (EepromHoldsOf(image) != TEepromHolds::Configuration) {
        return ImageContentText(image) + "\n";
    }
    return ImageSettingsText(image) + "Bytes: " + ConfigImageBytes(image) + "\n";
}

// What a write changed at addresses 0 to 7, from what the board held before.
std::vector<std::string> ChangesFrom(const TConfigImage& before, const TConfigImage& after) {
    std::vector<std::string> changes = EepromChanges(before, after, "Before: ", "Now: ");
    if (changes.empty()) {
        changes.emplace_back(EepromHoldsOf(after) == TEepromHolds::Configuration
                                 ? "Nothing changed: the board held these settings already."
                                 : "Nothing changed: the board held these bytes already.");
    }
    return changes;
}

} // namespace

TDialogQuestion RunCloseQuestion(bool writes, const std::string& port, bool quitting) {
    const std::string what = writes ? "writes" : "reads";
    if (quitting) {
        return TDialogQuestion{"A run still " + what + " the board on " + port +
                                   ". Leaving stops it: nothing is written when it is stopped "
                                   "before its write, and a write that has begun is let finish "
                                   "and checked first.",
                               "Stop the run and leave", "Keep it running"};
    }
    return TDialogQuestion{"A run still " + what + " the board on " + port +
                               ". Stop it, or keep it running with the dialog closed (the main "
                               "window shows it)?",
                           "Stop the run", "Keep it running"};
}

TBoardDialogModel::TBoardDialogModel(TFrontEnd frontEnd)
    : frontEnd_(frontEnd) {
    Update();
}

void TBoardDialogModel::SetImage(std::optional<TConfigImage> image, std::string refusal) {
    image_ = image;
    imageRefusal_ = std::move(refusal);
    Update();
}

void TBoardDialogModel::SetReady(bool ready, std::string why) {
    ready_ = ready;
    notReady_ = std::move(why);
    Update();
}

void TBoardDialogModel::SetOtherRun(std::string status) {
    otherRun_ = std::move(status);
    Update();
}

TRunRequest TBoardDialogModel::Begin(TBoardAction action, std::string port,
                                     const TBoardTrust& trust, milliseconds now) {
    TRun run{action, trust, TSessionProgress(std::move(port), action != TBoardAction::Read, now)};
    TRunRequest request{ReadTask(), trust};
    if (action == TBoardAction::Write) {
        run.Image = *image_;
        request.Task = WriteTask(run.Image);
    } else if (action == TBoardAction::PutBack) {
        run.Image = FirstEight(putBack_->Before);
        request.Task = RestoreTask(putBack_->Before, false, putBack_->Backup);
        // The board holds what the write put in, else it has changed since and is left alone.
        request.Task.Expected = putBack_->Written;
    }
    run_ = run;
    backup_.clear();
    // The last run's end no longer describes the board once another run is at it.
    beforeRun_ = view_;
    view_.Headline.clear();
    view_.Result = TRunResult::None;
    view_.Details.clear();
    view_.Changes.clear();
    view_.Question.reset();
    asked_.reset();
    ShowProgress(now);
    return request;
}

std::optional<TRunRequest> TBoardDialogModel::Start(TBoardAction action, const std::string& port,
                                                    milliseconds now) {
    Update();
    const bool open = (action == TBoardAction::Write && view_.CanWrite) ||
                      (action == TBoardAction::Read && view_.CanRead) ||
                      (action == TBoardAction::PutBack && view_.CanPutBack);
    if (!open) {
        return std::nullopt;
    }
    const std::string& at = action == TBoardAction::PutBack ? putBack_->Port : port;
    const TBoardTrust trust = action == TBoardAction::PutBack
                                  ? putBack_->Trust
                                  : TBoardTrust{false, frontEnd_, std::nullopt};
    return Begin(action, at, trust, now);
}

std::optional<TRunRequest> TBoardDialogModel::Answer(bool yes, milliseconds now) {
    if (!asked_) {
        return std::nullopt;
    }
    const TRun asked = *std::exchange(asked_, std::nullopt);
    view_.Question.reset();
    if (!yes || run_) {
        Update();
        return std::nullopt;
    }
    return Begin(asked.Action, asked.Session.Port(), asked.Trust, now);
}

bool TBoardDialogModel::Stop() {
    if (!run_ || run_->Stopping) {
        return false;
    }
    run_->Stopping = true;
    Update();
    return true;
}

void TBoardDialogModel::Abandon() {
    if (run_) {
        view_.Headline = beforeRun_.Headline;
        view_.Result = beforeRun_.Result;
        view_.Details = beforeRun_.Details;
        view_.Changes = beforeRun_.Changes;
    }
    Ended();
    Update();
}

std::optional<TDialogQuestion> TBoardDialogModel::CloseQuestion(bool quitting) const {
    if (!run_) {
        return std::nullopt;
    }
    return RunCloseQuestion(run_->Action != TBoardAction::Read, run_->Session.Port(), quitting);
}

void TBoardDialogModel::Progress(TSessionStage stage, double done, milliseconds now) {
    if (run_) {
        run_->Session.Advance(stage, done);
        ShowProgress(now);
    }
}

void TBoardDialogModel::Waiting(milliseconds now) {
    if (run_) {
        run_->Session.Waiting();
        ShowProgress(now);
    }
}

void TBoardDialogModel::Tick(milliseconds now) {
    if (run_) {
        ShowProgress(now);
    }
}

void TBoardDialogModel::BackupKept(std::string path) {
    backup_ = std::move(path);
}

void TBoardDialogModel::StopWaitsForTheWrite() {
    if (run_) {
        run_->StopWaits = true;
        Update();
    }
}

void TBoardDialogModel::ShowProgress(milliseconds now) {
    view_.Progress = run_->Session.Shown(now);
    Update();
}

void TBoardDialogModel::Ended() {
    run_.reset();
    view_.Progress.reset();
}

void TBoardDialogModel::Succeeded(const TBoardOutcome& outcome, milliseconds now,
                                  const std::tm& at) {
    if (!run_) {
        return;
    }
    const TRun run = *run_;
    const TActionWords words = WordsOf(run.Action);
    const std::size_t bytes =
        run.Action == TBoardAction::Read ? outcome.Before.size() : run.Image.size();
    view_.Headline = std::string(words.Done) + ": " + std::to_string(bytes) + " bytes in " +
                     SecondsText(now - run.Session.Started()) + ", " + ClockText(at);
    view_.Result = TRunResult::Succeeded;
    const TConfigImage before = FirstEight(outcome.Before);
    if (run.Action == TBoardAction::Read) {
        view_.Details =
            "The board on " + run.Session.Port() + " holds:\n" + HoldsText(outcome.Held);
        view_.Changes.clear();
    } else {
        view_.Details =
            "The board on " + run.Session.Port() + " now holds:\n" + HoldsText(outcome.Held);
        if (!outcome.LeftAsTheyAre.empty()) {
            view_.Details += "Left as they are, as the firmware wrote them since the backup: " +
                             AddressesText(outcome.LeftAsTheyAre) + "\n";
        }
        if (!backup_.empty()) {
            view_.Details += "What it held before is kept in " + backup_ + "\n";
        }
        view_.Changes = ChangesFrom(before, outcome.Held);
    }
    if (run.Action == TBoardAction::Write && !backup_.empty()) {
        putBack_ = TPutBack{outcome.Before, backup_, run.Session.Port(), outcome.Held, run.Trust};
    } else if (run.Action == TBoardAction::PutBack) {
        putBack_.reset();
    }
    Ended();
    Update();
}

void TBoardDialogModel::Failed(const EBoardError& failure, const std::tm& at) {
    if (!run_) {
        return;
    }
    const TRun run = *run_;
    const TActionWords words = WordsOf(run.Action);
    const auto* session = dynamic_cast<const EBoardFailure*>(&failure);
    const bool part = session != nullptr && session->Left() == TBoardLeft::MayHoldPart;
    view_.Result = part ? TRunResult::MayHoldPart : TRunResult::NothingDone;
    view_.Headline = std::string(part ? words.Unfinished : words.Nothing) + ": " +
                     ShortReason(failure.Message()) + ", " + ClockText(at);
    view_.Details = ShownErrorText(failure.Message());
    view_.Changes.clear();
    if (session != nullptr && session->UnknownAnswer() && !run.Trust.BootLoaderWritesEeprom) {
        TRun again = run;
        again.Trust = {true, frontEnd_, session->UnknownAnswer()};
        asked_ = again;
        const bool reads = run.Action == TBoardAction::Read;
        view_.Question = TDialogQuestion{
            "The boot loader on " + run.Session.Port() + " answers with " +
                AnswerText(*session->UnknownAnswer()) +
                ", which this tool does not know. Some boot loaders take EEPROM for flash and "
                "would " +
                (reads ? "send flash for EEPROM"
                       : "write the configuration over the controller's firmware") +
                ". Nothing was " + (reads ? "read" : "written") +
                ". Do you know that this boot loader reads and writes EEPROM right?",
            reads ? "It does: read through it" : "It does: write through it", "It does not"};
    }
    Ended();
    Update();
}

std::string TBoardDialogModel::Preview() const {
    if (!image_) {
        return "Write puts nothing into the board now: " + ShownErrorText(imageRefusal_);
    }
    return "Write puts into addresses 0 to 7:\n" + ImageSettingsText(*image_) +
           "Bytes: " + ConfigImageBytes(*image_) + "\n";
}

void TBoardDialogModel::Update() {
    view_.Preview = Preview();
    view_.Running = run_.has_value();
    view_.NotReady = ready_ ? std::string() : notReady_;
    view_.OtherRun = otherRun_;
    const bool idle = !run_ && !view_.Question && otherRun_.empty();
    view_.ChoicesEditable = !run_ && otherRun_.empty();
    view_.CanWrite = idle && ready_ && image_.has_value();
    view_.CanRead = idle && ready_;
    view_.CanPutBack = idle && ready_ && putBack_.has_value();
    view_.CanStop = run_ && !run_->Stopping;
    if (!run_) {
        view_.Status.clear();
        return;
    }
    view_.Status =
        WordsOf(run_->Action).Running + run_->Session.Port() +
        (run_->Action == TBoardAction::PutBack ? " held" : "") +
        (view_.Progress ? ": " + view_.Progress->Step + " (" + view_.Progress->Count + ")"
                        : std::string()) +
        kEllipsis;
    if (run_->Stopping && view_.Progress) {
        view_.Progress->Step = StoppingStep(run_->StopWaits);
    }
}

} // namespace vardel
