/*
 * Handles one board of a production run through avrdude. WriteRunBoard fills in what is known
 * beforehand, runs the write and lets RecordWritten or RecordFailed add how it ended, so a board
 * error becomes a record instead of leaving the function. AskRunBoardChip runs avrdude directly,
 * collects its messages and leaves their meaning to ChipAnswerOf.
 */
#include "RunBoard.h"

#include "AvrdudeCommand.h"
#include "BoardError.h"
#include "platform/ClockTime.h"
#include "platform/PathText.h"
#include "platform/PortPresence.h"
#include "platform/Process.h"

#include <chrono>

namespace vardel {
namespace {

// The front-end's watch, with the backup's path kept for the record.
class TKeepingWatch final : public TBoardRunWatch {
public:
    // Only a reference is kept, so the front-end's watch has to outlive this one.
    explicit TKeepingWatch(TBoardRunWatch& shown)
        : shown_(shown) {}
    void Messages(std::string_view piece) override { shown_.Messages(piece); }
    void Progress(TSessionStage stage, double done) override { shown_.Progress(stage, done); }
    void Waiting() override { shown_.Waiting(); }
    void BackupKept(const std::filesystem::path& file) override {
        backup_ = PathText(file);
        shown_.BackupKept(file);
    }
    bool Cancelled() override { return shown_.Cancelled(); }
    void StopWaitsForTheWrite() override { shown_.StopWaitsForTheWrite(); }
    [[nodiscard]] const std::string& Backup() const { return backup_; }

private:
    TBoardRunWatch& shown_;
    std::string backup_;
};

} // namespace

TRunRecord WriteRunBoard(const TRunBoardSetup& setup, int sequence, const TConfigImage& image,
                         TBoardRunWatch& watch, const std::function<bool()>& stopAsked) {
    const std::time_t now = TimeNow();
    // The steady clock measures the duration, so setting the system's clock during a write cannot
    // distort it.
    const auto started = std::chrono::steady_clock::now();
    TRunRecord record;
    // Both times come from the same instant, because IsoTimeText takes the zone's offset from
    // their difference.
    record.Time = IsoTimeText(LocalTimeOf(now), UtcTimeOf(now));
    record.Sequence = sequence;
    record.Port = setup.Connection.Port;
    record.Usb = PortUsbIdentity(setup.Connection.Port);
    record.Programmer = setup.Resolved.Programmer.Id;
    record.Part = setup.Resolved.Part.Id;
    record.Image = image;
    // The serial is empty when the port has no USB identity.
    const TBackupTag tag{sequence, record.Usb ? record.Usb->Serial : std::string()};
    TKeepingWatch keeping(watch);
    try {
        RecordWritten(record, RunBoardTask(setup.Connection, WriteTask(image), setup.Trust,
                                           setup.Settings, keeping, tag));
        // After a success the path comes from the watch; after a failure RecordFailed takes it
        // from the exception.
        record.Backup = keeping.Backup();
    } catch (const EBoardError& failure) {
        // The stop is asked about only here, so a board that was written stays recorded as written
        // even if a stop came meanwhile.
        RecordFailed(record, failure, stopAsked());
    }
    record.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return record;
}

TChipAnswer AskRunBoardChip(const TRunBoardSetup& setup, const std::function<bool()>& stopAsked) {
    const std::filesystem::path avrdude = FindAvrdude(setup.Settings.Avrdude, setup.Trust.FrontEnd);
    std::string messages;
    const TProcessOutcome outcome =
        RunProcess(avrdude, AvrdudeSignatureArguments(setup.Resolved),
                   [&](const TProcessPieces& pieces, TProcessInput& input) {
                       // Nothing is sent to avrdude, so its input is closed at once and it cannot
                       // wait for any.
                       input.Close();
                       messages += pieces.Errors;
                       // False ends avrdude: on a stop from either side, or once the time allowed
                       // is used up.
                       return !pieces.StopAsked && !stopAsked() && pieces.Elapsed < kAnswerTimeout;
                   });
    if (outcome.End == TProcessOutcome::TEnd::NotStarted) {
        return {TChipPresence::NoProgrammer,
                PathText(avrdude) + " cannot be started: " + StartErrorText(outcome.StartError)};
    }
    // An exit code is passed on only if avrdude exited by itself; one that was ended has none.
    return ChipAnswerOf(setup.Resolved, messages,
                        outcome.End == TProcessOutcome::TEnd::Exited
                            ? std::optional<int>(outcome.ExitCode)
                            : std::nullopt);
}

} // namespace vardel
