#include "BoardCommands.h"

#include "ShowCommand.h"
#include "board/AvrdudeCommand.h"
#include "board/BoardError.h"
#include "board/BoardJob.h"
#include "board/BoardRunner.h"
#include "platform/PathText.h"

namespace vardel::cli {
namespace {

// The job's run told on the tool's standard error: avrdude's progress on a terminal (unless -q),
// a note while the board has not answered, and where the backup is.
class TMessagesWatch : public TBoardRunWatch {
public:
    TMessagesWatch(const TBoardOptions& options, const TMessages& messages)
        : options_(options)
        , messages_(messages) {}

    void Messages(std::string_view piece, const TAvrdudeStep& step) override {
        // The question to the programmer shows no progress, only what -v says of it.
        if (messages_.Terminal && !options_.Quiet && step.Bars > 0) {
            messages_.Err << piece << std::flush;
        }
    }
    void Progress(double /*done*/) override {}
    void Waiting() override {
        if (!options_.Quiet) {
            messages_.Err << "vardel-eep: waiting for the board on " << options_.Connection.Port
                          << " (giving up after " << kAnswerTimeout.count() << " s)\n"
                          << std::flush;
        }
    }
    void BackupKept(const std::filesystem::path& file) override {
        messages_.Err << "vardel-eep: the board's EEPROM as it was before the write is kept in "
                      << PathText(file) << "\n"
                      << std::flush;
    }
    bool Cancelled() override { return false; }

private:
    const TBoardOptions& options_;
    const TMessages& messages_;
};

TConfigImage RunJob(const TBoardOptions& options, std::optional<TConfigImage> image,
                    const TMessages& messages) {
    TBoardJob job(
        options.Connection, image,
        TBoardTrust{options.BootLoaderWritesEeprom, "say so with --boot-loader-writes-eeprom"});
    TMessagesWatch watch(options, messages);
    RunBoardJob(job, {options.Avrdude, options.Backup, "name it with --avrdude PATH"}, watch);
    return job.Held();
}

TShowFormat FormatOf(bool json) {
    return json ? TShowFormat::Json : TShowFormat::Text;
}

} // namespace

void RunWriteCommand(const TBoardOptions& options, const TConfigImage& image, bool json,
                     std::ostream& out, const TMessages& messages) {
    ShowConfigImage(RunJob(options, image, messages), FormatOf(json), out, messages.Err);
}

void RunReadCommand(const TBoardOptions& options, bool json, std::ostream& out,
                    const TMessages& messages) {
    ShowConfigImage(RunJob(options, std::nullopt, messages), FormatOf(json), out, messages.Err);
}

} // namespace vardel::cli
