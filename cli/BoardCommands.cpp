#include "BoardCommands.h"

#include "Errors.h"
#include "InputFile.h"
#include "ShowCommand.h"
#include "board/AvrdudeCommand.h"
#include "board/BackupList.h"
#include "board/BoardBackup.h"
#include "board/BoardError.h"
#include "board/BoardRunner.h"
#include "board/ReadBack.h"
#include "config/HexReader.h"
#include "config/ImageText.h"
#include "platform/PathText.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace vardel::cli {
namespace {

// The session told on the tool's standard error: avrdude's progress on a terminal (unless -q),
// once the board has answered and the tool goes on (what -v says of the programmer stays
// unshown), a note while the board has not answered, and where the backup is.
class TMessagesWatch final : public TBoardRunWatch {
public:
    TMessagesWatch(const TBoardOptions& options, const TMessages& messages)
        : options_(options)
        , messages_(messages) {}

    void Messages(std::string_view piece) override {
        if (messages_.Terminal && !options_.Quiet && shown_) {
            messages_.Err << piece << std::flush;
        }
    }
    void Progress(TSessionStage stage, double /*done*/) override {
        shown_ = stage != TSessionStage::Connecting && stage != TSessionStage::Deciding;
    }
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
    void StopWaitsForTheWrite() override {
        messages_.Err << "vardel-eep: the write has begun: it is let finish (within "
                      << kSessionTimeout.count() << " s at most) and checked\n"
                      << std::flush;
    }

private:
    const TBoardOptions& options_;
    const TMessages& messages_;
    bool shown_ = false;
};

} // namespace

std::unique_ptr<TBoardRunWatch> MessagesWatch(const TBoardOptions& options,
                                              const TMessages& messages) {
    return std::make_unique<TMessagesWatch>(options, messages);
}

namespace {

TBoardOutcome RunTask(const TBoardOptions& options, const TBoardTask& task,
                      const TMessages& messages) {
    TMessagesWatch watch(options, messages);
    return RunBoardTask(options.Connection, task,
                        {options.BootLoaderWritesEeprom, TFrontEnd::CommandLine, std::nullopt},
                        {options.Avrdude, options.Backup}, watch);
}

TShowFormat FormatOf(bool json) {
    return json ? TShowFormat::Json : TShowFormat::Text;
}

} // namespace

void RunWriteCommand(const TBoardOptions& options, const TConfigImage& image, std::ostream& out,
                     const TMessages& messages) {
    const TBoardOutcome outcome = RunTask(options, WriteTask(image), messages);
    ShowConfigImage(outcome.Held, TShowFormat::Text, out, messages.Err);
}

void RunReadCommand(const TBoardOptions& options, bool json, std::ostream& out,
                    const TMessages& messages) {
    ShowConfigImage(RunTask(options, ReadTask(), messages).Held, FormatOf(json), out, messages.Err);
}

void RunRestoreCommand(const TBoardOptions& options, const std::string& backup, bool whole,
                       std::ostream& out, const TMessages& messages) {
    TEepromBytes bytes;
    try {
        bytes = BackupBytes(ReadInput(backup, std::cin));
    } catch (const EHexFormatError& error) {
        throw EInputError(error.Describe(backup));
    }
    const TBoardOutcome outcome =
        RunTask(options, RestoreTask(std::move(bytes), whole, backup), messages);
    if (!outcome.LeftAsTheyAre.empty()) {
        messages.Err << "vardel-eep: EEPROM " << AddressesText(outcome.LeftAsTheyAre)
                     << " hold other bytes now than in the backup (the firmware wrote them since) "
                        "and are left as they are; with --whole they are put back too\n";
    }
    if (outcome.Held[0] == kImageMarker) {
        ShowConfigImage(outcome.Held, TShowFormat::Text, out, messages.Err);
    } else {
        out << "Addresses 0 to 7 hold " << ImageContentText(outcome.Held)
            << ", as the backup does\n";
    }
}

void RunBackupsCommand(bool json, std::ostream& out, std::ostream& err) {
    const std::vector<TBackupEntry> backups = ListBackups();
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& backup : backups) {
            list.push_back({{"file", backup.File},
                            {"time", backup.Time},
                            {"part", backup.Part},
                            {"port", backup.Port},
                            {"size", backup.Size},
                            {"holds", HoldsName(backup.Holds)},
                            {"bytes", ConfigImageBytes(backup.Image)}});
        }
        out << list.dump() << '\n';
        return;
    }
    for (const auto& backup : backups) {
        out << backup.Time << '\t' << backup.Part << '\t' << backup.Port << '\t'
            << BackupContentText(backup) << '\t' << backup.File << '\n';
    }
    if (backups.empty()) {
        err << "vardel-eep: no backups in " << BackupFolderText() << '\n';
    }
}

} // namespace vardel::cli
