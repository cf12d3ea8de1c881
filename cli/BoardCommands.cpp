#include "BoardCommands.h"

#include "BoardBackup.h"
#include "ShowCommand.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeOutput.h"
#include "board/BoardError.h"
#include "board/BoardJob.h"
#include "platform/PathText.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace vardel::cli {
namespace {

namespace fs = std::filesystem;

// The avrdude to run: the one named, else the one beside this program (the Windows bundle's),
// else the one on PATH.
fs::path FindAvrdude(const std::optional<std::string>& named) {
    if (named) {
        return PathFromUtf8(*named);
    }
    if (const char* set = std::getenv("VARDEL_AVRDUDE"); set != nullptr && *set != '\0') { // NOLINT
        return PathFromUtf8(set);
    }
    const fs::path program = ProgramFileName("avrdude");
    if (const auto executable = ExecutablePath()) {
        std::error_code ec;
        fs::path beside = executable->parent_path() / program;
        if (fs::is_regular_file(beside, ec)) {
            return beside;
        }
    }
    if (auto found = FindOnPath("avrdude")) {
        return *found;
    }
    const auto folder = ExecutablePath();
    throw EBoardError(
        PathText(program) + ", the programmer software that writes the board, was not found " +
        (folder ? "beside this program (" + PathText(folder->parent_path()) + ") or " : "") +
        "on PATH. Install it (on Debian: sudo apt-get install avrdude; the Windows zip and "
        "installer bring avrdude.exe beside vardel-eep.exe), or name it with --avrdude PATH");
}

// Runs avrdude for the job's step, showing its progress on a terminal, and hands its end to the
// job. Throws EBoardError for every way it can fail.
void RunStep(TBoardJob& job, const TAvrdudeStep& step, const fs::path& avrdude,
             const TBoardOptions& options, const TMessages& messages) {
    TAvrdudeOutput output(step.Bars);
    bool waitNoticeShown = false;
    // The question to the programmer shows no progress, only what -v says of it.
    const bool showProgress = messages.Terminal && !options.Quiet && step.Bars > 0;
    const TProcessOutcome outcome = RunProcess(
        avrdude, step.Arguments, [&](std::string_view piece, std::chrono::milliseconds elapsed) {
            output.Add(piece, elapsed);
            if (showProgress) {
                messages.Err << piece << std::flush;
            }
            if (!options.Quiet && !waitNoticeShown && !output.BoardAnswered() &&
                elapsed >= kWaitNotice) {
                messages.Err << "vardel-eep: waiting for the board on " << options.Connection.Port
                             << " (giving up after " << kAnswerTimeout.count() << " s)\n"
                             << std::flush;
                waitNoticeShown = true;
            }
            return !output.Overdue(elapsed);
        });
    switch (outcome.End) {
    case TProcessOutcome::TEnd::NotStarted:
        throw EBoardError(PathText(avrdude) +
                          " cannot be started: " + StartErrorText(outcome.StartError));
    case TProcessOutcome::TEnd::Stopped:
        job.Finished(output, std::nullopt, outcome.Output);
        break;
    case TProcessOutcome::TEnd::Exited:
        job.Finished(output, outcome.ExitCode, outcome.Output);
        break;
    }
}

// Saves what the board held into the backup and says where it is. Should the save fail, the
// text goes to the messages, so that it is not lost.
void KeepBackup(const TBoardBackup& backup, const std::string& before, const TMessages& messages) {
    try {
        backup.Keep(before);
    } catch (const EBoardError&) {
        messages.Err << "vardel-eep: what the board's EEPROM held before the write:\n"
                     << before << std::flush;
        throw;
    }
    if (!before.empty()) {
        messages.Err << "vardel-eep: the board's EEPROM as it was before the write is kept in "
                     << PathText(backup.Path()) << "\n"
                     << std::flush;
    }
}

// Runs the job's steps. Before the step that writes, the backup's file is made; what the board
// held is saved in it whatever the write's end.
void RunJob(TBoardJob& job, const TBoardOptions& options, const TMessages& messages) {
    const fs::path avrdude = FindAvrdude(options.Avrdude);
    while (const auto step = job.Next()) {
        if (!step->Writes) {
            RunStep(job, *step, avrdude, options, messages);
            continue;
        }
        const TBoardBackup backup = TBoardBackup::Create(options.Backup, options.Connection.Port);
        try {
            RunStep(job, *step, avrdude, options, messages);
        } catch (const EBoardError&) {
            KeepBackup(backup, job.Before(), messages);
            throw;
        }
        KeepBackup(backup, job.Before(), messages);
    }
}

TShowFormat FormatOf(bool json) {
    return json ? TShowFormat::Json : TShowFormat::Text;
}

TBoardJob JobOf(const TBoardOptions& options, std::optional<TConfigImage> image) {
    return {options.Connection, image,
            TBoardTrust{options.BootLoaderWritesEeprom, "say so with --boot-loader-writes-eeprom"}};
}

} // namespace

void RunWriteCommand(const TBoardOptions& options, const TConfigImage& image, bool json,
                     std::ostream& out, const TMessages& messages) {
    TBoardJob job = JobOf(options, image);
    RunJob(job, options, messages);
    ShowConfigImage(job.Held(), FormatOf(json), out, messages.Err);
}

void RunReadCommand(const TBoardOptions& options, bool json, std::ostream& out,
                    const TMessages& messages) {
    TBoardJob job = JobOf(options, std::nullopt);
    RunJob(job, options, messages);
    ShowConfigImage(job.Held(), FormatOf(json), out, messages.Err);
}

} // namespace vardel::cli
