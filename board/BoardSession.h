#pragma once

#include "AvrdudeOutput.h"
#include "AvrdudeResolution.h"
#include "BoardError.h"
#include "BootLoader.h"
#include "ProgrammerAnswer.h"
#include "ReadBack.h"
#include "config/ConfigImage.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// What a session does with the board: read its EEPROM, write a configuration into addresses 0 to
// 7, or put back what a backup holds (addresses 0 to 7 exactly as they were, or every address).
struct TBoardTask {
    enum class TKind { Read, Write, Restore };
    TKind Kind = TKind::Read;
    TEepromBytes Bytes; // a write's image; a restore's whole backup
    bool Whole = false; // a restore of every address
    std::string Backup; // a restore's backup file, for messages
    // What addresses 0 to 7 must hold when the session reads them, else nothing is written: what
    // the user was shown before a restore.
    std::optional<TConfigImage> Expected;
    bool AnyBytes = false; // a read of whatever addresses 0 to 7 hold, a configuration or not
};

TBoardTask ReadTask();
TBoardTask WriteTask(const TConfigImage& image);
TBoardTask RestoreTask(TEepromBytes backup, bool whole, std::string backupName);

// What the tool must do next for the session, right away: the boot loaders leave when idle.
struct TSessionStep {
    enum class TKind {
        Send,       // hand Text to avrdude's terminal
        KeepBackup, // save Text (what the EEPROM held, Intel HEX) and sync it to disk, then call
                    // BackupKept
        FillImage,  // put Text (Intel HEX) into the image file avrdude writes from
        End,        // end avrdude now; Ended then says why
    };
    TKind Kind = TKind::Send;
    std::string Text;
};

// How avrdude ended.
struct TAvrdudeEnd {
    enum class TKind {
        Exited,  // with Code
        Crashed, // Code: the signal or the exception status; Text: its name
        Ended,   // by the tool, as Next asked
    };
    TKind Kind = TKind::Exited;
    int Code = 0;
    std::string Text;
};

// The steps of a session, for progress: which is going on.
enum class TSessionStage {
    Connecting,   // avrdude opens the port and waits for the board
    Deciding,     // the board answered; the tool decides whether to go on
    ReadingFirst, // the whole EEPROM is read
    SavingBackup,
    Writing, // avrdude writes, verifies and reads back
    Done,
};

// What a session ended with.
struct TBoardOutcome {
    TEepromBytes Before; // the whole EEPROM as read first
    TEepromBytes After;  // after a write, as read back; for a read, Before
    TConfigImage Held{}; // what addresses 0 to 7 hold: a configuration, but for AnyBytes
    TProgrammerAnswer Answer;
    // A restore of addresses 0 to 7 only: the addresses from 8 on that the board holds otherwise
    // than the backup (the firmware wrote its EEPROM since), left as they are.
    std::vector<std::uint32_t> LeftAsTheyAre;
};

// One avrdude session with the board, in which the tool decides: avrdude (AvrdudeSessionArguments)
// names the programmer that answered and waits in its terminal. The session decides there
// whether to go on (which boot loader answered); reads the whole EEPROM; for a write, has the
// backup kept and synced before the image file gets its bytes, then ends the terminal, after
// which avrdude writes, verifies and reads back; and checks what the board then holds. Every tool
// that reaches the board runs its sessions and no other avrdude run.
//
// The tool feeds in what avrdude writes (Add) and does each step Next hands out, at once, in
// order, but for the backup's save, which may take its time: Next keeps the boot loader
// talking meanwhile, until the tool tells it is kept (BackupKept). The tool tells of a stop the
// user asked for (Stop) and of avrdude's end (Ended).
class TBoardSession {
public:
    // Throws EBoardError for a task the programmer or the part cannot do (a backup of another
    // size, a programmer that cannot write EEPROM) before anything runs.
    TBoardSession(TResolvedConnection connection, TBoardTask task, TBoardTrust trust,
                  THost host = kThisHost);

    [[nodiscard]] const TResolvedConnection& Connection() const { return connection_; }
    [[nodiscard]] bool Writes() const { return task_.Kind != TBoardTask::TKind::Read; }
    [[nodiscard]] const TBoardTask& Task() const { return task_; }
    [[nodiscard]] std::vector<std::string> Arguments(const std::string& imageFile) const;
    [[nodiscard]] int ProgressBars() const;

    // What avrdude wrote since: on its standard error (messages) and output (the terminal), the
    // messages first, `elapsed` after its start.
    void Add(std::string_view errors, std::string_view output, std::chrono::milliseconds elapsed);

    // The next step, or none for now.
    [[nodiscard]] std::optional<TSessionStep> Next(std::chrono::milliseconds elapsed);

    // The backup is on disk, as `path`; saving it took `took`. Throws nothing.
    void BackupKept(std::string path, std::chrono::milliseconds took);

    // The user asks to stop: before the image has its bytes, avrdude is ended and nothing is
    // written; after, the write is let finish (bounded as always) and then checked.
    void Stop();
    // The other programs that hold the port open (a serial monitor takes the board's answers):
    // told before Ended, for the message of a board that does not answer.
    void PortHeldBy(std::vector<std::string> programs) { holders_ = std::move(programs); }

    // Whether a stop was asked for after the write had begun.
    [[nodiscard]] bool StopWaitsForTheWrite() const { return stopAsked_ && imageFilled_; }

    [[nodiscard]] TSessionStage Stage() const { return stage_; }
    [[nodiscard]] const TAvrdudeOutput& Messages() const { return messages_; }
    [[nodiscard]] bool Answered() const { return messages_.BoardAnswered(); }
    // What the EEPROM held, as the backup keeps it (Intel HEX), once it has been read whole.
    [[nodiscard]] const std::optional<std::string>& BackupText() const { return backupText_; }
    [[nodiscard]] const std::string& BackupPath() const { return backupPath_; }

    // Takes avrdude's end and returns what the session did. Throws EBoardFailure for every
    // failure, saying what the board now holds: nothing written, or where its backup is.
    TBoardOutcome Ended(const TAvrdudeEnd& end);

private:
    [[nodiscard]] TBoardAccess Access() const;
    [[nodiscard]] std::string Port() const { return connection_.Connection.Port; }
    void EndWith(std::string reason);
    [[nodiscard]] std::optional<TSessionStep> AtPrompt(std::size_t prompt);
    [[nodiscard]] std::optional<TSessionStep> KeepBootLoader(std::chrono::milliseconds elapsed);
    [[nodiscard]] std::string NothingWritten() const;
    [[nodiscard]] std::string WhatTheBoardMayHold() const;
    [[nodiscard]] std::string FailureAfterTheWrite(const std::string& failure) const;
    [[nodiscard]] std::string Failure(std::optional<int> exitCode) const;
    [[nodiscard]] std::string InPhase(const std::string& failure) const;
    [[nodiscard]] bool BootLoaderLeftDuringTheBackup() const;
    [[nodiscard]] std::string BootLoaderLeftText() const;
    [[nodiscard]] TFailureFacts FailureFacts() const;

    TResolvedConnection connection_;
    TBoardTask task_;
    TBoardTrust trust_;
    TAvrdudeOutput messages_;
    std::string output_;
    TSessionStage stage_ = TSessionStage::Connecting;
    std::size_t promptsHandled_ = 0;
    std::optional<TSessionStep> pending_;
    std::optional<std::string> endReason_;
    TProgrammerAnswer answer_;
    TEepromBytes before_;
    std::optional<std::string> backupText_;
    std::string backupPath_;
    std::chrono::milliseconds backupTook_{0};
    std::chrono::milliseconds lastAsked_{0}; // when the board was last sent a command
    std::size_t signaturesAsked_ = 0;
    std::size_t quitAt_ = 0; // where the output after the terminal begins
    int marksAtQuit_ = 0;
    bool imageFilled_ = false;
    bool stopAsked_ = false;
    bool overdue_ = false;
    bool refusedAsUnknown_ = false;
    bool refused_ = false;
    std::vector<std::string> holders_;
};

} // namespace vardel
