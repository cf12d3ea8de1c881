/*
 * Holds the state behind the restore of a backup and derives from it what a front-end draws.
 * Setters, user actions and a run's reports change the private fields, and Update() then rebuilds
 * the rows, the preview and the Can flags, which Read, Restore and Answer in turn use as their
 * gates. Those three only hand back a request: the caller runs it, reports through Progress and
 * Waiting, and ends it with Succeeded or Failed, which clear run_. A restore needs an earlier
 * read, whose bytes in read_ feed both the preview and the bytes the request expects on the board.
 */
#include "RestoreModel.h"

#include "ReadBack.h"
#include "RunText.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace vardel {
namespace {

using std::chrono::milliseconds;

// This is also the first address past the image, so the comparison for a restore of every address
// starts here.
constexpr std::size_t kImageSize = std::tuple_size_v<TConfigImage>;

constexpr auto kEllipsis = " \u2026";
constexpr auto kColumns = "   ";

// The copy stops at the shorter of the two, so 5 bytes give those five followed by three zeros,
// and an empty vector gives all zeros.
TConfigImage FirstEight(const TEepromBytes& bytes) {
    TConfigImage image{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    return image;
}

std::string RowOf(const TBackupEntry& backup) {
    return backup.Time + kColumns + backup.Port + kColumns + backup.Part + kColumns +
           BackupContentText(backup);
}

} // namespace

TRestoreModel::TRestoreModel(TFrontEnd frontEnd, TReadBackup readBackup)
    : frontEnd_(frontEnd)
    , readBackup_(std::move(readBackup)) {
    // The view needs its refusal text and flags even before the first list or connection arrives.
    Update();
}

void TRestoreModel::SetBackups(std::vector<TBackupEntry> backups, const std::string& folder) {
    backups_ = std::move(backups);
    // The names begin with the time, year first: the text orders them.
    std::stable_sort(
        backups_.begin(), backups_.end(),
        [](const TBackupEntry& one, const TBackupEntry& other) { return one.Time > other.Time; });
    folder_ = folder;
    // The choice is an index into the list just replaced and could now point at another backup. A
    // pending question was about that choice, so it goes too.
    chosen_.reset();
    view_.Question.reset();
    Update();
}

void TRestoreModel::SetConnection(bool ready, const std::string& part, const std::string& port,
                                  std::string why) {
    ready_ = ready;
    notReady_ = std::move(why);
    part_ = part;
    port_ = port;
    // The bytes read belong to one port and part. Kept for another board, they would give a wrong
    // preview and a wrong expectation for the write. The same port and part keep the read, so
    // repeating the same connection costs nothing.
    if (read_ && (read_->Part != part || read_->Port != port)) {
        read_.reset();
    }
    Update();
}

void TRestoreModel::Choose(std::optional<std::size_t> row) {
    // The choice stays fixed during a run because Succeeded names the chosen backup's file once
    // the restore ends.
    if (run_) {
        return;
    }
    // A row past the end counts as no choice, so chosen_ is a valid index whenever this sets it.
    // Choosing also drops a pending question, which named the backup chosen before.
    chosen_ = row && *row < backups_.size() ? row : std::nullopt;
    view_.Question.reset();
    Update();
}

// The pointer goes into backups_ and holds only until the list is replaced; it is null when
// nothing is chosen.
const TBackupEntry* TRestoreModel::ChosenBackup() const {
    return chosen_ ? &backups_[*chosen_] : nullptr;
}

// The first reason found wins. The missing choice is tested first because the later checks look
// into the backup, and Update() relies on an empty result meaning that a backup is chosen.
std::string TRestoreModel::Refusal() const {
    const TBackupEntry* backup = ChosenBackup();
    if (backup == nullptr) {
        return backups_.empty() ? "There are no backups in " + folder_ + "."
                                : "Choose the backup to put back.";
    }
    if (backup->Holds == TEepromHolds::Unreadable) {
        return "This backup cannot be put back: " + BackupContentText(*backup) + ".";
    }
    if (!ready_) {
        return notReady_;
    }
    if (backup->Part != part_) {
        return "This backup is of a " + backup->Part + "'s EEPROM and the part chosen is " + part_ +
               ": a backup is put back only on the part it was read from.";
    }
    return {};
}

std::optional<TRunRequest> TRestoreModel::Read(milliseconds now) {
    // The flag was set by the last Update(), so every change of state has to end in one. It also
    // requires a chosen backup that fits the part, not just a connection.
    if (!view_.CanRead) {
        return std::nullopt;
    }
    TRunRequest request{ReadTask(), TBoardTrust{false, frontEnd_, std::nullopt}};
    request.Task.AnyBytes = true; // an erased EEPROM or other bytes are what a restore changes
    // The run has to exist before ShowProgress, which dereferences it. From here CanRead and
    // CanRestore are false, so no second run starts until this one ends.
    run_ = TRun{false, false, TSessionProgress(port_, false, now)};
    view_.Headline.clear();
    view_.Result = TRunResult::None;
    view_.Details.clear();
    ShowProgress(now);
    return request;
}

// Needs a chosen backup, which CanRestore ensures for both callers. The file may have changed
// since it was listed, so its size and its bytes at addresses 0 to 7 are compared with the listed
// ones before anything is sent to a board.
std::optional<TEepromBytes> TRestoreModel::LoadChosen() {
    const TBackupEntry& backup = *ChosenBackup();
    std::string problem;
    try {
        TEepromBytes bytes = BackupBytes(readBackup_(backup.File));
        if (bytes.size() == backup.Size && FirstEight(bytes) == backup.Image) {
            return bytes;
        }
        problem = "it holds other bytes now than when it was listed";
    } catch (const EHexFormatError& error) {
        problem = error.Describe(backup.File);
    } catch (const std::exception& error) {
        problem = error.what();
    }
    view_.Headline = "Nothing restored: the backup cannot be read";
    view_.Result = TRunResult::NothingDone;
    view_.Details =
        "Nothing was written: the backup " + backup.File + " cannot be read (" + problem + ").";
    Update();
    return std::nullopt;
}

std::optional<TRunRequest> TRestoreModel::Restore(bool whole, milliseconds now) {
    if (!view_.CanRestore) {
        return std::nullopt;
    }
    const std::optional<TEepromBytes> bytes = LoadChosen();
    if (!bytes) {
        return std::nullopt;
    }
    // Only the restore of addresses 0 to 7 starts at once. The whole one leaves a question in the
    // view and returns none; its run starts from Answer.
    if (!whole) {
        return Begin(*bytes, false, now);
    }
    // Both sides have one size here: CanRestore required the board's to equal the listed size, and
    // LoadChosen checked the file against the same. Addresses 0 to 7 are left out because the
    // preview already shows their changes.
    const std::vector<std::uint32_t> differing =
        DifferingAddresses(*bytes, read_->Bytes, static_cast<std::uint32_t>(kImageSize));
    const std::string size = std::to_string(bytes->size());
    // For a backup of 1024 bytes the question names addresses 8 to 1023.
    view_.Question = TDialogQuestion{
        "Restore every address puts back all " + size + " bytes of the backup of " +
            ChosenBackup()->Time + ", addresses 8 to " + std::to_string(bytes->size() - 1) +
            " too, where the controller's firmware keeps its own data. " +
            (differing.empty()
                 ? std::string("The board holds there what the backup holds.")
                 : "The board holds other bytes there now at " + AddressesText(differing) +
                       ", which the backup's would replace.") +
            " Put back every address?",
        "Restore every address", "Do not restore"};
    Update();
    return std::nullopt;
}

std::optional<TRunRequest> TRestoreModel::Answer(bool yes, milliseconds now) {
    if (!view_.Question) {
        return std::nullopt;
    }
    // The question must go before CanRestore is tested, because Update() holds that flag false
    // while one is pending. The fresh flag also reflects a connection that changed while the
    // question was open.
    view_.Question.reset();
    Update();
    if (!yes || !view_.CanRestore) {
        return std::nullopt;
    }
    // The file is loaded again, as it may have changed while the question waited.
    const std::optional<TEepromBytes> bytes = LoadChosen();
    return bytes ? Begin(*bytes, true, now) : std::nullopt;
}

// Needs both a chosen backup and a read, as CanRestore ensures, and dereferences them unchecked.
std::optional<TRunRequest> TRestoreModel::Begin(const TEepromBytes& bytes, bool whole,
                                                milliseconds now) {
    TRunRequest request{RestoreTask(bytes, whole, ChosenBackup()->File),
                        TBoardTrust{false, frontEnd_, std::nullopt}};
    // What the preview was made from: a board changed since is left as it is.
    request.Task.Expected = FirstEight(read_->Bytes);
    run_ = TRun{true, whole, TSessionProgress(port_, true, now)};
    view_.Headline.clear();
    view_.Result = TRunResult::None;
    view_.Details.clear();
    ShowProgress(now);
    return request;
}

bool TRestoreModel::Stop() {
    // A second call returns false, so the front-end cancels its run only once. The run itself
    // stays until Succeeded or Failed arrives.
    if (!run_ || run_->Stopping) {
        return false;
    }
    run_->Stopping = true;
    Update();
    return true;
}

std::optional<TDialogQuestion> TRestoreModel::CloseQuestion(bool quitting) const {
    if (!run_) {
        return std::nullopt;
    }
    return RunCloseQuestion(run_->Restores, run_->Session.Port(), quitting);
}

void TRestoreModel::Progress(TSessionStage stage, double done, milliseconds now) {
    // A report that comes when no run is going on is dropped, as in the other reports below.
    if (run_) {
        run_->Session.Advance(stage, done);
        ShowProgress(now);
    }
}

void TRestoreModel::Waiting(milliseconds now) {
    if (run_) {
        run_->Session.Waiting();
        ShowProgress(now);
    }
}

void TRestoreModel::Tick(milliseconds now) {
    if (run_) {
        ShowProgress(now);
    }
}

void TRestoreModel::StopWaitsForTheWrite() {
    // This only selects the words for the stopping step; Stop() is what marks the run as stopping.
    if (run_) {
        run_->StopWaits = true;
        Update();
    }
}

// Needs a run. The progress is taken afresh each time because Update() overwrites its step while
// stopping.
void TRestoreModel::ShowProgress(milliseconds now) {
    view_.Progress = run_->Session.Shown(now);
    Update();
}

void TRestoreModel::Succeeded(const TBoardOutcome& outcome, milliseconds now, const std::tm& at) {
    if (!run_) {
        return;
    }
    // The run is moved out first, so that the closing Update() sees none and enables the buttons
    // again, while its start time and kind stay at hand for the texts.
    const TRun run = *std::exchange(run_, std::nullopt);
    view_.Progress.reset();
    const std::string took = SecondsText(now - run.Session.Started()) + ", " + ClockText(at);
    if (!run.Restores) {
        view_.Headline = "Read: " + std::to_string(outcome.Before.size()) + " bytes in " + took;
        view_.Details = "The board on " + port_ +
                        " holds at addresses 0 to 7: " + ImageContentText(outcome.Held) + ".";
        // This read is what turns CanRestore on, if the EEPROM's size matches the backup's.
        read_ = TBoardRead{port_, part_, outcome.Before};
    } else {
        // The headline counts 8 bytes, or for a whole restore the size of the EEPROM read back,
        // such as 1024.
        const std::size_t bytes = run.Whole ? outcome.After.size() : kImageSize;
        view_.Headline = "Restored and verified: " + std::to_string(bytes) + " bytes in " + took;
        view_.Details = "The board on " + port_ +
                        " now holds at addresses 0 to 7: " + ImageContentText(outcome.Held) +
                        ", from the backup " + ChosenBackup()->File + ".";
        if (!outcome.LeftAsTheyAre.empty()) {
            view_.Details += " Left as they are, as the firmware wrote them since the backup: " +
                             AddressesText(outcome.LeftAsTheyAre) + ".";
        }
        // The session read the board back: the next preview starts from it.
        read_ = TBoardRead{port_, part_, outcome.After};
    }
    view_.Result = TRunResult::Succeeded;
    Update();
}

void TRestoreModel::Failed(const EBoardError& failure, const std::tm& at) {
    if (!run_) {
        return;
    }
    const TRun run = *std::exchange(run_, std::nullopt);
    view_.Progress.reset();
    // Only an EBoardFailure tells what the board was left with; any other EBoardError counts as
    // nothing done.
    const auto* session = dynamic_cast<const EBoardFailure*>(&failure);
    const bool part = session != nullptr && session->Left() == TBoardLeft::MayHoldPart;
    const char* words = !run.Restores ? "Nothing read"
                        : part        ? "The restore did not finish"
                                      : "Nothing restored";
    view_.Headline =
        std::string(words) + ": " + ShortReason(failure.Message()) + ", " + ClockText(at);
    view_.Result = part ? TRunResult::MayHoldPart : TRunResult::NothingDone;
    view_.Details = ShownErrorText(failure.Message());
    // What the board holds is no longer known: the next restore reads it first.
    read_.reset();
    Update();
}

// Rebuilds the lists, preview, flags and status from the fields. Headline, result, details,
// question and progress are not derived here: whoever changes them sets them before calling this.
void TRestoreModel::Update() {
    view_.Backups.clear();
    view_.BackupFiles.clear();
    for (const TBackupEntry& backup : backups_) {
        view_.Backups.push_back(RowOf(backup));
        view_.BackupFiles.push_back(backup.File);
    }
    view_.Chosen = chosen_;
    view_.Changes.clear();
    const std::string refusal = Refusal();
    const TBackupEntry* backup = ChosenBackup();
    std::string sizeRefusal;
    // The empty refusal is tested first because only then is the backup pointer known not to be
    // null. The size can be compared only after a read, so this reason is kept apart from
    // Refusal() and does not block reading again.
    if (refusal.empty() && read_ && read_->Bytes.size() != backup->Size) {
        sizeRefusal = "This backup holds " + std::to_string(backup->Size) +
                      " bytes of EEPROM and the board on " + port_ + " has " +
                      std::to_string(read_->Bytes.size()) +
                      ": a backup is put back only on the part it was read from.";
    }
    if (!refusal.empty()) {
        view_.Preview = refusal;
    } else if (!sizeRefusal.empty()) {
        view_.Preview = sizeRefusal;
    } else if (!read_) {
        view_.Preview = "Read the board first: the restore then shows what it will change, and "
                        "writes nothing if addresses 0 to 7 hold other bytes by then.";
    } else {
        const TConfigImage now = FirstEight(read_->Bytes);
        view_.Changes = EepromChanges(now, backup->Image, "Now: ", "After the restore: ");
        view_.Preview = view_.Changes.empty()
                            ? "The board on " + port_ + " holds at addresses 0 to 7 what the " +
                                  "backup holds there: " + ImageContentText(now) + "."
                            : "Restore changes at addresses 0 to 7 of the board on " + port_ + ":";
    }
    // A pending question blocks a new read or restore but not a new choice, which simply withdraws
    // the question.
    const bool idle = !run_ && !view_.Question;
    view_.Running = run_.has_value();
    view_.CanChoose = !run_;
    view_.CanRead = idle && refusal.empty();
    view_.CanRestore = view_.CanRead && read_.has_value() && sizeRefusal.empty();
    view_.CanRestoreWhole = view_.CanRestore;
    view_.CanStop = run_ && !run_->Stopping;
    view_.Status.clear();
    if (!run_) {
        return;
    }
    const std::string& port = run_->Session.Port();
    view_.Status =
        (run_->Restores ? "Restoring a backup on the board on " + port
                        : "Reading the board on " + port) +
        (view_.Progress ? ": " + view_.Progress->Step + " (" + view_.Progress->Count + ")"
                        : std::string()) +
        kEllipsis;
    // While stopping, the step's words give way to ones that say whether the stop waits for the
    // write; the count stays.
    if (run_->Stopping && view_.Progress) {
        view_.Progress->Step = StoppingStep(run_->StopWaits);
    }
}

} // namespace vardel
