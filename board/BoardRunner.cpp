#include "BoardRunner.h"

#include "AvrdudeCommand.h"
#include "AvrdudeListing.h"
#include "BoardBackup.h"
#include "BoardError.h"
#include "platform/PathText.h"
#include "platform/PortHolders.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"
#include "platform/UserFiles.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <system_error>

namespace vardel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The file avrdude writes the EEPROM from, empty until the session hands out its bytes, in a
// folder of this user's own that goes with it.
class TImageFile {
public:
    TImageFile() {
        try {
            folder_.emplace();
        } catch (const std::system_error& error) {
            throw EBoardError(std::string("the file to write the board from cannot be made (") +
                              error.what() + "), so nothing was written to the board");
        }
        path_ = folder_->Path() / "image.hex";
        if (CreateNewFile(path_).End != TNewFile::TEnd::Created) {
            throw EBoardError("the file to write the board from cannot be made in " +
                              PathText(folder_->Path()) + ", so nothing was written to the board");
        }
    }
    [[nodiscard]] std::string Argument() const { return PathArgument(path_); }
    // Written, not synced: avrdude reads it at once, and a boot loader left waiting for a disk's
    // sync would hand over to the firmware.
    void Fill(std::string_view text) const {
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            throw EBoardError("the file to write the board from cannot be saved in " +
                              PathText(folder_->Path()) + ", so nothing was written to the board");
        }
    }

private:
    std::optional<TPrivateFolder> folder_;
    fs::path path_;
};

// Why the run ended, as the session takes it.
TAvrdudeEnd EndOf(const TProcessOutcome& outcome) {
    switch (outcome.End) {
    case TProcessOutcome::TEnd::Exited:
        return {TAvrdudeEnd::TKind::Exited, outcome.ExitCode, {}};
    case TProcessOutcome::TEnd::Crashed:
        return {TAvrdudeEnd::TKind::Crashed, outcome.ExitCode, CrashText(outcome.ExitCode)};
    case TProcessOutcome::TEnd::Stopped:
    case TProcessOutcome::TEnd::Interrupted:
    case TProcessOutcome::TEnd::NotStarted:
        break;
    }
    return {TAvrdudeEnd::TKind::Ended, 0, {}};
}

// The backup's save, on a thread of its own: avrdude's session goes on meanwhile, keeping the
// boot loader talking.
class TBackupSave {
public:
    void Start(const TBoardBackup& backup, std::string text) {
        started_ = std::chrono::steady_clock::now();
        saving_ = std::async(std::launch::async,
                             [&backup, text = std::move(text)] { backup.Keep(text); });
    }

    // Once the save has ended, tells the session and the watch; false when it failed, as
    // `failed` says. With `wait`, waits for its end first.
    bool Ended(const TBoardBackup& backup, TBoardSession& session, TBoardRunWatch& watch,
               std::optional<EBoardError>& failed, bool wait = false) {
        if (!saving_.valid() ||
            (!wait && saving_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
            return true;
        }
        try {
            saving_.get();
        } catch (const EBoardError& error) {
            failed = error;
            return false;
        }
        session.BackupKept(
            PathText(backup.Path()),
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started_));
        watch.BackupKept(backup.Path());
        return true;
    }

private:
    std::chrono::steady_clock::time_point started_;
    std::future<void> saving_;
};

// Runs the session's avrdude and does its steps as it asks for them; returns avrdude's end.
TProcessOutcome RunSession(TBoardSession& session, const fs::path& avrdude, const TImageFile& image,
                           const std::optional<TBoardBackup>& backup, TBoardRunWatch& watch,
                           std::optional<EBoardError>& failed) {
    bool waitNoticed = false;
    bool stopped = false;
    TBackupSave save;
    // Does one step; false ends avrdude.
    const auto perform = [&](const TSessionStep& step, TProcessInput& input) {
        switch (step.Kind) {
        case TSessionStep::TKind::Send:
            input.Send(step.Text); // an avrdude that has gone says why at its end
            return true;
        case TSessionStep::TKind::KeepBackup:
            save.Start(*backup, step.Text);
            return true;
        case TSessionStep::TKind::FillImage:
            try {
                image.Fill(step.Text);
            } catch (const EBoardError& error) {
                failed = error;
                return false;
            }
            return true;
        case TSessionStep::TKind::End:
            break;
        }
        return false;
    };
    TProcessOutcome outcome =
        RunProcess(avrdude, session.Arguments(image.Argument()),
                   [&](const TProcessPieces& pieces, TProcessInput& input) {
                       if (backup && !save.Ended(*backup, session, watch, failed)) {
                           return false;
                       }
                       session.Add(pieces.Errors, pieces.Output, pieces.Elapsed);
                       if (!pieces.Errors.empty()) {
                           watch.Messages(pieces.Errors);
                       }
                       watch.Progress(session.Stage(), session.Messages().Progress());
                       if (!waitNoticed && !session.Answered() && pieces.Elapsed >= kWaitNotice) {
                           watch.Waiting();
                           waitNoticed = true;
                       }
                       if (!stopped && (pieces.StopAsked || watch.Cancelled())) {
                           stopped = true;
                           session.Stop();
                           if (session.StopWaitsForTheWrite()) {
                               watch.StopWaitsForTheWrite();
                           }
                       }
                       while (const auto step = session.Next(pieces.Elapsed)) {
                           if (!perform(*step, input)) {
                               return false;
                           }
                       }
                       return true;
                   });
    // avrdude may have ended while the backup was saved: the board's failure names it once saved.
    if (backup) {
        save.Ended(*backup, session, watch, failed, true);
    }
    return outcome;
}

} // namespace

TResolvedConnection ResolveConnection(const fs::path& avrdude, const TBoardConnection& connection) {
    return ResolvedConnection(connection,
                              AskAvrdude(avrdude, AvrdudeResolveArguments(connection),
                                         "nothing was written to the board on " + connection.Port)
                                  .Output);
}

TBoardOutcome RunBoardTask(const TBoardConnection& connection, const TBoardTask& task,
                           const TBoardTrust& trust, const TBoardRunSettings& settings,
                           TBoardRunWatch& watch, const TBackupTag& tag) {
    CheckConnection(connection);
    const fs::path avrdude = FindAvrdude(settings.Avrdude, trust.FrontEnd);
    TBoardSession session(ResolveConnection(avrdude, connection), task, trust);
    std::optional<TBoardBackup> backup;
    if (session.Writes()) {
        backup.emplace(TBoardBackup::Create(settings.Backup, session.Connection().Part.Id,
                                            connection.Port, HowToNameBackup(trust.FrontEnd), tag));
    }
    const TImageFile image;
    std::optional<EBoardError> failed;
    const TProcessOutcome outcome = RunSession(session, avrdude, image, backup, watch, failed);
    if (backup && session.BackupPath().empty()) {
        backup->Discard();
    }
    if (outcome.End == TProcessOutcome::TEnd::NotStarted) {
        throw EBoardError(PathText(avrdude) +
                          " cannot be started: " + StartErrorText(outcome.StartError));
    }
    if (failed) {
        throw EBoardError(failed->Message());
    }
    if (outcome.End != TProcessOutcome::TEnd::Exited || outcome.ExitCode != 0) {
        session.PortHeldBy(ProgramsHoldingPort(connection.Port));
    }
    return session.Ended(EndOf(outcome));
}

fs::path FindAvrdude(const std::optional<std::string>& named, TFrontEnd frontEnd) {
    if (named) {
        return PathFromUtf8(*named);
    }
    if (const char* set = std::getenv("VARDEL_AVRDUDE"); set != nullptr && *set != '\0') { // NOLINT
        return PathFromUtf8(set);
    }
    const fs::path program = ProgramFileName("avrdude");
    const auto executable = ExecutablePath();
    if (executable) {
        std::error_code ec;
        fs::path beside = executable->parent_path() / program;
        if (fs::is_regular_file(beside, ec)) {
            return beside;
        }
    }
    if (auto found = FindOnPath("avrdude")) {
        return *found;
    }
    throw EBoardError(
        PathText(program) + ", the programmer software that writes the board, was not found " +
        (executable ? "beside this program (" + PathText(executable->parent_path()) + ") or "
                    : "") +
        "on PATH. Install it (on Debian: sudo apt-get install avrdude; the Windows zip and "
        "installer bring avrdude.exe beside the programs), or " +
        HowToNameAvrdude(frontEnd));
}

} // namespace vardel
