#include "BoardRunner.h"

#include "AvrdudeCommand.h"
#include "AvrdudeOutput.h"
#include "BoardBackup.h"
#include "BoardError.h"
#include "platform/PathText.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

#include <cstdlib>

namespace vardel {
namespace {

namespace fs = std::filesystem;

// What a run the user stopped (Cancel, Ctrl-C) means for the board. A write's run reads the whole
// EEPROM before it writes: until that read is whole, nothing has been written.
std::string CancelledMessage(const TBoardJob& job, const TAvrdudeStep& step) {
    const std::string& port = job.Connection().Port;
    if (step.Writes && !job.Before().empty()) {
        return "stopped by the user before the write ended: the board on " + port +
               " may hold part of it; its backup holds what it held before";
    }
    return "stopped by the user; nothing was written to the board on " + port;
}

// Runs avrdude for the job's step and hands its end to the job.
void RunStep(TBoardJob& job, const TAvrdudeStep& step, const fs::path& avrdude,
             TBoardRunWatch& watch) {
    TAvrdudeOutput output(step.Bars);
    bool waitNoticed = false;
    bool cancelled = false;
    const TProcessOutcome outcome = RunProcess(
        avrdude, step.Arguments, [&](std::string_view piece, std::chrono::milliseconds elapsed) {
            output.Add(piece, elapsed);
            if (!piece.empty()) {
                watch.Messages(piece, step);
                if (step.Bars > 0) {
                    watch.Progress(output.Progress());
                }
            }
            if (!waitNoticed && !output.BoardAnswered() && elapsed >= kWaitNotice) {
                watch.Waiting();
                waitNoticed = true;
            }
            cancelled = watch.Cancelled();
            return !cancelled && !output.Overdue(elapsed);
        });
    switch (outcome.End) {
    case TProcessOutcome::TEnd::NotStarted:
        throw EBoardError(PathText(avrdude) +
                          " cannot be started: " + StartErrorText(outcome.StartError));
    case TProcessOutcome::TEnd::Interrupted: // Ctrl-C, or the tool asked to end
        cancelled = true;
        [[fallthrough]];
    case TProcessOutcome::TEnd::Stopped:
        if (cancelled) {
            // What the write's run read before the end is still the job's, for the backup.
            try {
                job.Finished(output, std::nullopt, outcome.Output);
            } catch (const EBoardError&) {
            }
            throw EBoardError(CancelledMessage(job, step));
        }
        job.Finished(output, std::nullopt, outcome.Output);
        break;
    case TProcessOutcome::TEnd::Exited:
        job.Finished(output, outcome.ExitCode, outcome.Output);
        break;
    }
}

// Saves what the board held into the backup and tells where it is.
void KeepBackup(const TBoardBackup& backup, const TBoardJob& job, TBoardRunWatch& watch) {
    backup.Keep(job.Before());
    if (!job.Before().empty()) {
        watch.BackupKept(backup.Path());
    }
}

} // namespace

void RunBoardJob(TBoardJob& job, const TBoardRunSettings& settings, TBoardRunWatch& watch) {
    const fs::path avrdude = FindAvrdude(settings.Avrdude, settings.HowToNameAvrdude);
    while (const auto step = job.Next()) {
        if (!step->Writes) {
            RunStep(job, *step, avrdude, watch);
            continue;
        }
        const TBoardBackup backup = TBoardBackup::Create(settings.Backup, job.Connection().Port);
        try {
            RunStep(job, *step, avrdude, watch);
        } catch (const EBoardError&) {
            KeepBackup(backup, job, watch);
            throw;
        }
        KeepBackup(backup, job, watch);
    }
}

fs::path FindAvrdude(const std::optional<std::string>& named, std::string_view howToName) {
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
        std::string(howToName));
}

} // namespace vardel
