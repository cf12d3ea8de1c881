#include "BoardCommands.h"

#include "ShowCommand.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeOutput.h"
#include "board/BoardError.h"
#include "board/ReadBack.h"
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

// Runs avrdude, showing its progress on a terminal, and returns its standard output once it has
// succeeded. Throws EBoardError for every way it can fail.
std::string RunAvrdude(const TBoardOptions& options, const std::vector<std::string>& arguments,
                       int bars, const TMessages& messages) {
    const fs::path avrdude = FindAvrdude(options.Avrdude);
    TAvrdudeOutput output(bars);
    bool waitNoticeShown = false;
    const bool showProgress = messages.Terminal && !options.Quiet;
    const TProcessOutcome outcome = RunProcess(
        avrdude, arguments, [&](std::string_view piece, std::chrono::milliseconds elapsed) {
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
        throw EBoardError(output.FailureMessage(options.Connection, std::nullopt));
    case TProcessOutcome::TEnd::Interrupted:
        throw EBoardError(bars == kWriteProgressBars
                              ? "stopped by the user: the board on " + options.Connection.Port +
                                    " may hold part of a write"
                              : std::string("stopped by the user; nothing was written"));
    case TProcessOutcome::TEnd::Exited:
        if (outcome.ExitCode != 0) {
            throw EBoardError(output.FailureMessage(options.Connection, outcome.ExitCode));
        }
        break;
    }
    return outcome.Output;
}

TShowFormat FormatOf(bool json) {
    return json ? TShowFormat::Json : TShowFormat::Text;
}

} // namespace

void RunWriteCommand(const TBoardOptions& options, const TConfigImage& image, bool json,
                     std::ostream& out, const TMessages& messages) {
    CheckConnection(options.Connection);
    const std::string readBack = RunAvrdude(
        options, AvrdudeWriteArguments(options.Connection, image), kWriteProgressBars, messages);
    const TConfigImage held = BoardImage(readBack);
    CheckReadBack(image, held);
    ShowConfigImage(held, FormatOf(json), out, messages.Err);
}

void RunReadCommand(const TBoardOptions& options, bool json, std::ostream& out,
                    const TMessages& messages) {
    CheckConnection(options.Connection);
    const std::string readBack =
        RunAvrdude(options, AvrdudeReadArguments(options.Connection), kReadProgressBars, messages);
    ShowConfigImage(BoardImage(readBack), FormatOf(json), out, messages.Err);
}

} // namespace vardel::cli
