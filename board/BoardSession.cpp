#include "BoardSession.h"

#include "AvrdudeCommand.h"
#include "AvrdudeTerminal.h"
#include "BoardError.h"
#include "FrontEnd.h"
#include "config/HexWriter.h"
#include "config/ImageText.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <utility>

namespace vardel {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kImageSize = std::tuple_size_v<TConfigImage>;

// How long the boot loaders known to leave soonest wait, idle, before they hand over to the
// firmware (ATmegaBOOT about half a second, Optiboot a second).
constexpr milliseconds kShortestBootLoaderWait{400};
// How often a boot loader is sent a command while the backup is saved: well within that wait.
constexpr milliseconds kKeepBootLoaderEvery{200};

// What avrdude's terminal prints of a signature it read.
constexpr std::string_view kSignatureShown = "Device signature = ";

std::size_t Occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::string Seconds(milliseconds time) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << static_cast<double>(time.count()) / 1000.0
         << " s";
    return text.str();
}

} // namespace

TBoardTask ReadTask() {
    return {};
}

TBoardTask WriteTask(const TConfigImage& image) {
    TBoardTask task;
    task.Kind = TBoardTask::TKind::Write;
    task.Bytes.assign(image.begin(), image.end());
    return task;
}

TBoardTask RestoreTask(TEepromBytes backup, bool whole, std::string backupName) {
    TBoardTask task;
    task.Kind = TBoardTask::TKind::Restore;
    task.Bytes = std::move(backup);
    task.Whole = whole;
    task.Backup = std::move(backupName);
    return task;
}

TBoardSession::TBoardSession(TResolvedConnection connection, TBoardTask task, TBoardTrust trust,
                             THost host)
    : connection_(std::move(connection))
    , task_(std::move(task))
    , trust_(std::move(trust))
    , messages_(Writes() ? kWriteProgressBars : kReadProgressBars, host) {
    CheckConnection(connection_.Connection);
    CheckProgrammerFor(connection_, Access(), trust_.FrontEnd);
    const std::size_t size = connection_.Part.EepromSize;
    if (task_.Kind == TBoardTask::TKind::Restore && task_.Bytes.size() != size) {
        throw EBoardError("the backup " + task_.Backup + " holds " +
                          std::to_string(task_.Bytes.size()) + " bytes of EEPROM, the part " +
                          connection_.Part.Id + " (" + connection_.Part.Description + ") has " +
                          std::to_string(size) +
                          ": it is of another part, and is not put into this one. Nothing was "
                          "written.");
    }
    if (task_.Bytes.size() > size) {
        throw EBoardError("the part " + connection_.Part.Id + " has " + std::to_string(size) +
                          " bytes of EEPROM, fewer than the " + std::to_string(task_.Bytes.size()) +
                          " to write. Nothing was written.");
    }
}

TBoardAccess TBoardSession::Access() const {
    return Writes() ? TBoardAccess::Write : TBoardAccess::Read;
}

std::vector<std::string> TBoardSession::Arguments(const std::string& imageFile) const {
    return AvrdudeSessionArguments(connection_, Writes(), imageFile);
}

int TBoardSession::ProgressBars() const {
    return Writes() ? kWriteProgressBars : kReadProgressBars;
}

void TBoardSession::Add(std::string_view errors, std::string_view output, milliseconds elapsed) {
    messages_.Add(errors, elapsed);
    output_ += output;
}

void TBoardSession::EndWith(std::string reason) {
    if (!endReason_) {
        endReason_ = std::move(reason);
        pending_ = TSessionStep{TSessionStep::TKind::End, {}};
    }
}

std::string TBoardSession::NothingWritten() const {
    return "nothing was written to the board on " + Port();
}

std::string TBoardSession::WhatTheBoardMayHold() const {
    return "the board on " + Port() + " may hold part of the write; what it held before is in " +
           "the backup " + backupPath_;
}

std::string TBoardSession::FailureAfterTheWrite(const std::string& failure) const {
    return failure + "; " + WhatTheBoardMayHold();
}

std::string TBoardSession::Failure(std::optional<int> exitCode) const {
    std::string failure = messages_.FailureMessage(connection_, exitCode);
    const bool silent = failure.starts_with("the board on " + Port() + " does not answer") ||
                        failure.starts_with("the board on " + Port() + " stopped answering");
    if (!silent || holders_.empty()) {
        return failure;
    }
    std::string programs;
    for (const auto& holder : holders_) {
        programs += (programs.empty() ? "" : ", ") + holder;
    }
    return failure + "; the port is open in " + programs +
           " as well, which may take the board's answers: close it and try again";
}

// A write that the board took no part of (avrdude drew no mark of its bar) after a backup slow
// enough for the boot loader to leave: whether avrdude then gave up or went on trying.
bool TBoardSession::BootLoaderLeftDuringTheBackup() const {
    // A boot loader that answered every signature read asked meanwhile was there to the end.
    const bool keptTalking =
        signaturesAsked_ > 0 && Occurrences(output_, kSignatureShown) == signaturesAsked_;
    return imageFilled_ && messages_.Marks() == marksAtQuit_ &&
           backupTook_ >= kShortestBootLoaderWait && !keptTalking;
}

std::string TBoardSession::BootLoaderLeftText() const {
    return "the board on " + Port() +
           " did not answer the write: its boot loader had left, as boot loaders hand over to the "
           "firmware when left idle, while the backup was saved (" +
           Seconds(backupTook_) +
           "). Nothing was written; try again (a disk that saves faster helps)";
}

std::string TBoardSession::InPhase(const std::string& failure) const {
    if (imageFilled_) {
        return FailureAfterTheWrite(failure);
    }
    // A board that never answered cannot have been written: the failure says so itself.
    return Answered() ? failure + "; " + NothingWritten() : failure;
}

std::optional<TSessionStep> TBoardSession::Next(milliseconds elapsed) {
    if (pending_) {
        std::optional<TSessionStep> step = std::exchange(pending_, std::nullopt);
        if (step->Kind == TSessionStep::TKind::FillImage) {
            imageFilled_ = true;
            stage_ = TSessionStage::Writing;
            quitAt_ = output_.size();
            marksAtQuit_ = messages_.Marks();
            pending_ = TSessionStep{TSessionStep::TKind::Send, std::string(kQuitTerminal)};
        }
        return step;
    }
    if (stage_ == TSessionStage::SavingBackup && !endReason_) {
        return KeepBootLoader(elapsed);
    }
    if (endReason_ || stage_ == TSessionStage::Done) {
        return std::nullopt;
    }
    if (elapsed >= kSessionTimeout) {
        const std::string bound = "the session with the board on " + Port() +
                                  " did not end within " + std::to_string(kSessionTimeout.count()) +
                                  " s, and was ended";
        EndWith(InPhase(bound));
    } else if (messages_.Overdue(elapsed)) {
        overdue_ = true;
        EndWith({}); // worded at the end, with what else holds the port
    } else if (const auto prompts = PromptEnds(output_); prompts.size() > promptsHandled_) {
        lastAsked_ = elapsed;
        return AtPrompt(promptsHandled_++);
    }
    return std::exchange(pending_, std::nullopt);
}

std::optional<TSessionStep> TBoardSession::AtPrompt(std::size_t prompt) {
    if (prompt == 0) {
        stage_ = TSessionStage::Deciding;
        answer_ = ProgrammerAnswerIn(messages_.Text());
        if (AsksWhoAnswers(connection_.Programmer)) {
            if (auto refusal = BootLoaderRefusal(answer_, connection_, Access(), trust_)) {
                refusedAsUnknown_ = refusal->Vouchable;
                refused_ = true;
                EndWith(std::move(refusal->Message));
                return std::exchange(pending_, std::nullopt);
            }
        }
        stage_ = TSessionStage::ReadingFirst;
        return TSessionStep{TSessionStep::TKind::Send, std::string(kDumpWholeEeprom)};
    }
    if (prompt != 1) {
        return std::nullopt;
    }
    const auto prompts = PromptEnds(output_);
    const std::string_view dump = std::string_view(output_).substr(
        prompts[0], prompts[1] - kTerminalPrompt.size() - prompts[0]);
    try {
        before_ = DumpedBytes(dump, connection_.Part.EepromSize);
    } catch (const EBoardError& error) {
        const std::string avrdudeSaid = messages_.LastError();
        EndWith("the board's EEPROM could not be read whole (" +
                (avrdudeSaid.empty() ? error.Message() : avrdudeSaid) + "); " + NothingWritten());
        return std::exchange(pending_, std::nullopt);
    }
    if (task_.Expected &&
        !std::equal(task_.Expected->begin(), task_.Expected->end(), before_.begin())) {
        TConfigImage held{};
        std::copy_n(before_.begin(), held.size(), held.begin());
        EndWith("the board on " + Port() + " holds " + ConfigImageBytes(held) +
                " at addresses 0 to 7, not the " + ConfigImageBytes(*task_.Expected) +
                " it held when it was read: it has changed since; " + NothingWritten() +
                ": read it again before anything is put back");
        return std::exchange(pending_, std::nullopt);
    }
    backupText_ = IntelHexText(before_);
    if (!Writes()) {
        stage_ = TSessionStage::Writing;
        return TSessionStep{TSessionStep::TKind::Send, std::string(kQuitTerminal)};
    }
    stage_ = TSessionStage::SavingBackup;
    return TSessionStep{TSessionStep::TKind::KeepBackup, *backupText_};
}

// A boot loader left idle hands over to the firmware within a second or so, and a backup's save
// may take longer (a busy disk's sync): while it goes on, the chip's signature is read, one
// command after the last was answered, so that the boot loader is still there for the write.
std::optional<TSessionStep> TBoardSession::KeepBootLoader(milliseconds elapsed) {
    const std::size_t answered = PromptEnds(output_).size() - promptsHandled_;
    if (answered < signaturesAsked_ || elapsed - lastAsked_ < kKeepBootLoaderEvery) {
        return std::nullopt;
    }
    ++signaturesAsked_;
    lastAsked_ = elapsed;
    return TSessionStep{TSessionStep::TKind::Send, std::string(kReadSignature)};
}

void TBoardSession::BackupKept(std::string path, milliseconds took) {
    backupPath_ = std::move(path);
    backupTook_ = took;
    if (stopAsked_) {
        EndWith("stopped by the user before the write; " + NothingWritten() +
                " (what it holds is also in the backup " + backupPath_ + ")");
        return;
    }
    const bool whole = task_.Kind == TBoardTask::TKind::Restore && task_.Whole;
    const std::size_t written = whole ? task_.Bytes.size() : kImageSize;
    pending_ =
        TSessionStep{TSessionStep::TKind::FillImage, IntelHexText({task_.Bytes.data(), written})};
}

TFailureFacts TBoardSession::FailureFacts() const {
    // The first prompt is where the answer is read.
    return {refused_, promptsHandled_ > 0 ? std::optional(answer_) : std::nullopt, before_};
}

void TBoardSession::Stop() {
    stopAsked_ = true;
    if (!imageFilled_ && stage_ != TSessionStage::SavingBackup) {
        EndWith("stopped by the user; " + NothingWritten());
    }
}

TBoardOutcome TBoardSession::Ended(const TAvrdudeEnd& end) {
    stage_ = TSessionStage::Done;
    const TBoardLeft left = imageFilled_ ? TBoardLeft::MayHoldPart : TBoardLeft::Untouched;
    const auto fail = [this](const std::string& message, TBoardLeft boardLeft) {
        return EBoardFailure(message, boardLeft, backupPath_).WithFacts(FailureFacts());
    };
    if (overdue_ && BootLoaderLeftDuringTheBackup()) {
        throw fail(BootLoaderLeftText(), TBoardLeft::Untouched);
    }
    if (overdue_) {
        throw fail(InPhase(Failure(std::nullopt)), left);
    }
    if (end.Kind == TAvrdudeEnd::TKind::Ended || endReason_) {
        EBoardFailure failure(endReason_.value_or("avrdude was ended; " + NothingWritten()), left,
                              backupPath_,
                              refusedAsUnknown_ ? std::optional(answer_) : std::nullopt);
        failure.WithFacts(FailureFacts());
        throw failure; // NOLINT(misc-throw-by-value-catch-by-reference): a local of its own type
    }
    if (end.Kind == TAvrdudeEnd::TKind::Crashed) {
        const std::string crash = "avrdude crashed (" + end.Text + ")";
        throw fail(imageFilled_ ? crash + " while it wrote the board; " + WhatTheBoardMayHold()
                                : crash + "; " + NothingWritten(),
                   left);
    }
    if (end.Code != 0) {
        const std::string failure = Failure(end.Code);
        if (!imageFilled_) {
            throw fail(InPhase(failure), left);
        }
        if (BootLoaderLeftDuringTheBackup()) {
            throw fail(BootLoaderLeftText(), TBoardLeft::Untouched);
        }
        throw fail(FailureAfterTheWrite(failure), left);
    }
    if (before_.empty()) {
        throw fail("avrdude ended before it had read the board's EEPROM; " + NothingWritten(),
                   left);
    }
    TBoardOutcome outcome;
    outcome.Answer = answer_;
    outcome.Before = before_;
    if (!Writes()) {
        outcome.After = before_;
        if (task_.AnyBytes) {
            std::copy_n(before_.begin(), outcome.Held.size(), outcome.Held.begin());
        } else {
            try {
                outcome.Held = BoardImage(before_);
            } catch (const EBoardError& error) {
                throw fail(error.Message(), TBoardLeft::Untouched);
            }
        }
        return outcome;
    }
    const std::string_view after = IntelHexIn(std::string_view(output_).substr(quitAt_));
    try {
        outcome.After = EepromFromHex(after, connection_.Part.EepromSize);
        const bool whole = task_.Kind == TBoardTask::TKind::Restore && task_.Whole;
        CheckWrittenEeprom(before_, outcome.After,
                           {task_.Bytes.data(), whole ? task_.Bytes.size() : kImageSize},
                           HowToRestoreWhole(trust_.FrontEnd, backupPath_));
    } catch (const EBoardError& error) {
        throw fail(error.Message() + "; what the board held before is in the backup " + backupPath_,
                   TBoardLeft::MayHoldPart);
    }
    std::copy_n(outcome.After.begin(), kImageSize, outcome.Held.begin());
    if (task_.Kind == TBoardTask::TKind::Restore && !task_.Whole) {
        outcome.LeftAsTheyAre =
            DifferingAddresses(task_.Bytes, outcome.After, static_cast<std::uint32_t>(kImageSize));
    }
    return outcome;
}

} // namespace vardel
