// The restore of a backup, as every front-end draws it: the backups newest first, the board read
// in a read-only session before anything is put back, what the restore will change there, the
// restore whose session refuses a board changed since that read, the restore of every address
// asked first, and the backups that are refused before any session.
#include "board/RestoreModel.h"

#include "config/HexWriter.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardel {
namespace {

using std::chrono::milliseconds;

constexpr TConfigImage kFourHundred{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x00};
// Differs from kFourHundred in bytes 1 and 2 alone, so a preview between the two comes down to the
// single X-axis line.
constexpr TConfigImage kTwentyFourHundred{0x01, 0x09, 0x60, 0x01, 0x90, 0x9B, 0x9B, 0x00};
constexpr TConfigImage kErased{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr auto kPort = "/dev/ttyUSB1";
constexpr auto kOlder = "2026-12-25_09-05-03_m328p_ttyUSB1.eep";
// The newer backup has the earlier time of day, so an order that looked at the time and not the
// day would put the two the wrong way round.
constexpr auto kNewer = "2026-12-26_00-03-33_m328p_ttyUSB1.eep";

std::tm At(int hour, int minute, int second) {
    std::tm at{};
    at.tm_hour = hour;
    at.tm_min = minute;
    at.tm_sec = second;
    return at;
}

// An EEPROM of `size` bytes holding `image` at addresses 0 to 7 and a firmware's bytes after it.
TEepromBytes Holding(const TConfigImage& image, std::size_t size = 1024, std::uint8_t rest = 0x5A) {
    // `size` must be at least the image's eight bytes, as the copy does not check for room. With
    // the default `rest` on both sides, a board and a backup agree from address 8 on.
    TEepromBytes bytes(size, rest);
    std::copy(image.begin(), image.end(), bytes.begin());
    return bytes;
}

// The backup folder's files, by path.
struct Folder {
    std::map<std::string, std::string> Files;

    // Keeps the file as Intel HEX text and describes the entry from that same text, so the list
    // and a later read through Reader() agree until a test changes Files.
    TBackupEntry Add(const std::string& name, const TEepromBytes& bytes) {
        const std::string path = "/backups/" + name;
        Files[path] = IntelHexText(bytes);
        return *DescribeBackup(name, path, Files[path]);
    }
    // The reader points to this Folder and looks the path up on each call, so the Folder must stay
    // in place while the model uses it, and a later change to Files is seen.
    TRestoreModel::TReadBackup Reader() {
        return [this](const std::string& path) {
            const auto file = Files.find(path);
            if (file == Files.end()) {
                throw std::runtime_error("no such file");
            }
            return file->second;
        };
    }
};

// Before and After are the same bytes, as a read changes nothing. The tests use it for a finished
// restore too, passing the board as it is afterwards.
TBoardOutcome ReadOutcome(const TEepromBytes& board) {
    TBoardOutcome outcome;
    outcome.Before = board;
    outcome.After = board;
    std::copy_n(board.begin(), outcome.Held.size(), outcome.Held.begin());
    return outcome;
}

// A restore dialog for the m328p on kPort, the 2400-step backup chosen and the board, holding
// `board`, read.
struct Restoring {
    // Declared ahead of the model because members are built in this order and the model's reader
    // points into the folder.
    Folder folder;
    TRestoreModel model{TFrontEnd::Window, folder.Reader()};

    explicit Restoring(const TEepromBytes& board,
                       const TEepromBytes& backup = Holding(kTwentyFourHundred)) {
        model.SetBackups({folder.Add(kNewer, backup)}, "/backups");
        model.SetConnection(true, "m328p", kPort);
        model.Choose(0);
        // Read only hands out the task, and no session runs here. The fixture plays the session's
        // part and reports the outcome through Succeeded, 1500 ms after the start.
        EXPECT_TRUE(model.Read(milliseconds(0)));
        model.Succeeded(ReadOutcome(board), milliseconds(1500), At(4, 20, 0));
    }
};

TEST(RestoreModel, ListsTheBackupsNewestFirstAndSaysWhenThereAreNone) {
    Folder folder;
    TRestoreModel model(TFrontEnd::Window, folder.Reader());
    model.SetBackups({}, "/home/u/.local/state/vardel/backups");
    EXPECT_TRUE(model.View().Backups.empty());
    EXPECT_EQ(model.View().Preview, "There are no backups in /home/u/.local/state/vardel/backups.");
    // Handed over oldest first, so the expected order shows that the model sorts. The differing
    // sizes and contents show that each line is built from its own entry.
    model.SetBackups(
        {folder.Add(kOlder, Holding(kFourHundred)), folder.Add(kNewer, Holding(kErased, 512))},
        "/backups");
    EXPECT_EQ(model.View().Backups,
              (std::vector<std::string>{
                  "2026-12-26 00:03:33   ttyUSB1   m328p   512 bytes, 0 to 7: FFFFFFFFFFFFFFFF: "
                  "erased, no configuration",
                  "2026-12-25 09:05:03   ttyUSB1   m328p   1024 bytes, 0 to 7: 01019001909B9B00, a "
                  "configuration (X 400 steps, Y 400 steps)"}));
    EXPECT_EQ(model.View().BackupFiles,
              (std::vector<std::string>{std::string("/backups/") + kNewer,
                                        std::string("/backups/") + kOlder}));
    EXPECT_EQ(model.View().Preview, "Choose the backup to put back.");
    EXPECT_FALSE(model.View().CanRead);
}

TEST(RestoreModel, ReadsTheBoardFirstThenRestoresWhatThatReadShowed) {
    Folder folder;
    TRestoreModel model(TFrontEnd::Window, folder.Reader());
    const TEepromBytes backup = Holding(kTwentyFourHundred);
    model.SetBackups({folder.Add(kNewer, backup)}, "/backups");
    model.SetConnection(true, "m328p", kPort);
    model.Choose(0);
    // The connection and the choice alone do not allow a restore: without a read there is no
    // preview, and nothing the task could expect the board to hold.
    EXPECT_FALSE(model.View().CanRestore);
    EXPECT_FALSE(model.Restore(false, milliseconds(0)));

    const auto read = model.Read(milliseconds(0));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Task.Kind, TBoardTask::TKind::Read);
    EXPECT_TRUE(read->Task.AnyBytes);
    EXPECT_TRUE(model.View().Running);
    EXPECT_FALSE(model.View().CanChoose);
    EXPECT_EQ(model.View().Status, "Reading the board on /dev/ttyUSB1: Waiting for the board on "
                                   "/dev/ttyUSB1 to answer (0 s) \u2026");
    // The board's filler is 0x33 where the backup has 0x5A, so they differ from address 8 on as
    // well. Changes still lists the X axis alone, because the preview compares addresses 0 to 7.
    model.Succeeded(ReadOutcome(Holding(kFourHundred, 1024, 0x33)), milliseconds(1500),
                    At(4, 20, 0));
    EXPECT_EQ(model.View().Headline, "Read: 1024 bytes in 1.5 s, 04:20:00");
    EXPECT_EQ(model.View().Preview, "Restore changes at addresses 0 to 7 of the board on "
                                    "/dev/ttyUSB1:");
    EXPECT_EQ(model.View().Changes, std::vector<std::string>{"X-Axis: 400 → 2400 steps"});

    const auto restore = model.Restore(false, milliseconds(2000));
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->Task.Kind, TBoardTask::TKind::Restore);
    EXPECT_FALSE(restore->Task.Whole);
    // The task carries the entire backup although Whole is false; it is the flag that limits the
    // restore to the 8 bytes the headline counts below.
    EXPECT_EQ(restore->Task.Bytes, backup);
    EXPECT_EQ(restore->Task.Backup, "/backups/" + std::string(kNewer));
    // The session writes nothing unless the board still holds what the preview was made from.
    EXPECT_EQ(restore->Task.Expected, kFourHundred);
    EXPECT_FALSE(model.Read(milliseconds(2000))); // one run at a time

    TBoardOutcome restored = ReadOutcome(Holding(kTwentyFourHundred, 1024, 0x33));
    restored.LeftAsTheyAre = {8, 9};
    model.Succeeded(restored, milliseconds(5100), At(4, 20, 7));
    // The time is counted from the restore's start, not the read's: 5100 - 2000 = 3100 ms, shown
    // as 3.1 s.
    EXPECT_EQ(model.View().Headline, "Restored and verified: 8 bytes in 3.1 s, 04:20:07");
    EXPECT_EQ(model.View().Result, TRunResult::Succeeded);
    EXPECT_NE(model.View().Details.find("Left as they are, as the firmware wrote them since the "
                                        "backup: addresses 8 to 9."),
              std::string::npos);
    // rfind from position 0 can match only at the start, which makes this a prefix test. The
    // restore's outcome serves as the new read, so the preview is current without another Read.
    EXPECT_EQ(model.View().Preview.rfind("The board on /dev/ttyUSB1 holds at addresses 0 to 7 "
                                         "what the backup holds there",
                                         0),
              0U);
}

struct PreviewCase {
    const char* name;
    TConfigImage board;
    TConfigImage backup;
    std::vector<std::string> changes;
};

class RestorePreview : public testing::TestWithParam<PreviewCase> {};

TEST_P(RestorePreview, SaysWhatChangesAtAddressesZeroToSeven) {
    const PreviewCase& row = GetParam();
    Restoring restoring(Holding(row.board), Holding(row.backup));
    EXPECT_EQ(restoring.model.View().Changes, row.changes);
    // Holds for the Same row too: a restore stays on offer even when the list of changes is empty.
    EXPECT_TRUE(restoring.model.View().CanRestore);
}

// Settings are compared one by one where both sides hold a configuration. With one side erased
// there is no number to set against the other, so the preview shows both images whole.
INSTANTIATE_TEST_SUITE_P(
    Boards, RestorePreview,
    testing::Values(
        PreviewCase{"Settings", kFourHundred, kTwentyFourHundred, {"X-Axis: 400 → 2400 steps"}},
        PreviewCase{"ErasedBoard",
                    kErased,
                    kFourHundred,
                    {"Now: FFFFFFFFFFFFFFFF: erased, no configuration",
                     "After the restore: 01019001909B9B00, a configuration (X 400 steps, Y 400 "
                     "steps)"}},
        PreviewCase{"ErasedBackup",
                    kFourHundred,
                    kErased,
                    {"Now: 01019001909B9B00, a configuration (X 400 steps, Y 400 steps)",
                     "After the restore: FFFFFFFFFFFFFFFF: erased, no configuration"}},
        PreviewCase{"Same", kFourHundred, kFourHundred, {}}),
    test::CaseName{});

struct RefusalCase {
    const char* name;
    std::string fileName;
    std::string text; // the backup file's
    bool ready;
    std::string preview;
};

class RestoreRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(RestoreRefused, BeforeAnySession) {
    const RefusalCase& row = GetParam();
    Folder folder;
    TRestoreModel model(TFrontEnd::Window, folder.Reader());
    // The folder stays empty, so reading the file would throw. The refusal has to come from the
    // listed entry and the connection alone.
    model.SetBackups({*DescribeBackup(row.fileName, "/backups/" + row.fileName, row.text)},
                     "/backups");
    model.SetConnection(row.ready, "m328p", kPort, "choose the controller's chip");
    model.Choose(0);
    EXPECT_EQ(model.View().Preview, row.preview);
    EXPECT_FALSE(model.View().CanRead);
    EXPECT_FALSE(model.Read(milliseconds(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Backups, RestoreRefused,
    testing::Values(
        RefusalCase{"OtherPart", "2026-12-26_00-03-33_m168_ttyUSB1.eep",
                    IntelHexText(Holding(kFourHundred, 512)), true,
                    "This backup is of a m168's EEPROM and the part chosen is m328p: a backup is "
                    "put back only on the part it was read from."},
        RefusalCase{"Empty", kNewer, "", true,
                    "This backup cannot be put back: unreadable (empty: the board was never "
                    "read)."},
        RefusalCase{"NotReady", kNewer, IntelHexText(Holding(kFourHundred)), false,
                    "choose the controller's chip"}),
    test::CaseName{});

TEST(RestoreModel, RefusesABackupOfAnotherSizeThanTheBoardRead) {
    // The backup's name gives the chosen part, so nothing stops the read. Only its outcome shows
    // the size, 512 bytes against the backup's 1024, and the restore is refused then.
    Restoring restoring(Holding(kFourHundred, 512));
    EXPECT_EQ(restoring.model.View().Preview,
              "This backup holds 1024 bytes of EEPROM and the board on /dev/ttyUSB1 has 512: a "
              "backup is put back only on the part it was read from.");
    EXPECT_FALSE(restoring.model.View().CanRestore);
    EXPECT_FALSE(restoring.model.Restore(false, milliseconds(0)));
}

TEST(RestoreModel, RestoresEveryAddressOnlyAfterAskingWhatItReplaces) {
    TEepromBytes board = Holding(kFourHundred);
    // The backup holds 0x5A at both addresses and the two agree from address 10 on, so the
    // question must name exactly 8 to 9.
    board[8] = 0x11;
    board[9] = 0x12;
    Restoring restoring(board);
    TRestoreModel& model = restoring.model;
    // With `true`, Restore hands out no task; it leaves a question in the view, and only
    // Answer(true) yields the task.
    EXPECT_FALSE(model.Restore(true, milliseconds(0)));
    ASSERT_TRUE(model.View().Question);
    EXPECT_EQ(model.View().Question->Text,
              "Restore every address puts back all 1024 bytes of the backup of 2026-12-26 "
              "00:03:33, addresses 8 to 1023 too, where the controller's firmware keeps its own "
              "data. The board holds other bytes there now at addresses 8 to 9, which the "
              "backup's would replace. Put back every address?");
    EXPECT_FALSE(model.View().CanRead);
    // A no drops the question and keeps the read, so a restore is possible again without reading
    // the board a second time.
    EXPECT_FALSE(model.Answer(false, milliseconds(0)));
    EXPECT_FALSE(model.View().Question);
    EXPECT_TRUE(model.View().CanRestore);

    EXPECT_FALSE(model.Restore(true, milliseconds(0)));
    const auto whole = model.Answer(true, milliseconds(0));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->Task.Whole);
    // Even for a restore of every address the session is told to expect only the image at
    // addresses 0 to 7.
    EXPECT_EQ(whole->Task.Expected, kFourHundred);
    model.Succeeded(ReadOutcome(Holding(kTwentyFourHundred)), milliseconds(4000), At(4, 21, 0));
    EXPECT_EQ(model.View().Headline, "Restored and verified: 1024 bytes in 4.0 s, 04:21:00");
}

TEST(RestoreModel, ABoardChangedSinceTheReadIsReadAgainBeforeTheNextRestore) {
    Restoring restoring(Holding(kFourHundred));
    TRestoreModel& model = restoring.model;
    ASSERT_TRUE(model.Restore(false, milliseconds(0)));
    // TBoardLeft::Untouched is reported, so the run counts as NothingDone and the headline opens
    // with "Nothing restored".
    model.Failed(EBoardFailure("the board on /dev/ttyUSB1 holds other bytes at addresses 0 to 7 "
                               "than when it was read; nothing was written",
                               TBoardLeft::Untouched),
                 At(4, 22, 0));
    EXPECT_EQ(model.View().Headline, "Nothing restored: the board on /dev/ttyUSB1 holds other "
                                     "bytes at addresses 0 to 7 than when it was read, 04:22:00");
    EXPECT_EQ(model.View().Result, TRunResult::NothingDone);
    // The old read no longer matches the board; a restore based on it would only be refused again
    // for the same reason.
    EXPECT_FALSE(model.View().CanRestore);
    EXPECT_TRUE(model.View().CanRead);
    EXPECT_EQ(model.View().Preview.rfind("Read the board first", 0), 0U);
}

TEST(RestoreModel, AnotherBoardVoidsTheRead) {
    Restoring restoring(Holding(kFourHundred));
    // Only the port changes and the part stays the same. That is enough, as another board may be
    // behind the other port.
    restoring.model.SetConnection(true, "m328p", "/dev/ttyUSB0");
    EXPECT_FALSE(restoring.model.View().CanRestore);
    EXPECT_EQ(restoring.model.View().Preview.rfind("Read the board first", 0), 0U);
}

TEST(RestoreModel, WritesNothingFromABackupFileChangedSinceItWasListed) {
    Restoring restoring(Holding(kFourHundred));
    // The new text is still well-formed Intel HEX, only with other contents: Restore reads the
    // file again and refuses when it no longer matches the listing.
    restoring.folder.Files.begin()->second = IntelHexText(Holding(kErased));
    EXPECT_FALSE(restoring.model.Restore(false, milliseconds(0)));
    EXPECT_EQ(restoring.model.View().Headline, "Nothing restored: the backup cannot be read");
    EXPECT_FALSE(restoring.model.View().Running);
}

TEST(RestoreModel, NamesTheRestoresStepsAndWhatAStopWaitsFor) {
    Restoring restoring(Holding(kFourHundred));
    TRestoreModel& model = restoring.model;
    ASSERT_TRUE(model.Restore(false, milliseconds(2000)));
    // The restore started at 2000 ms, so 11000 - 2000 = 9000 ms have passed, shown as 9 s.
    model.Waiting(milliseconds(11000));
    EXPECT_EQ(model.View().Progress->Count, "9 s, giving up after 18 s");
    model.Progress(TSessionStage::ReadingFirst, 0.5, milliseconds(12000));
    // A restore keeps a backup of what it replaces, as a write does.
    EXPECT_EQ(*model.View().Progress,
              (TRunProgress{"Reading the EEPROM for the backup", 0.5, "50%"}));
    EXPECT_EQ(model.View().Status, "Restoring a backup on the board on /dev/ttyUSB1: Reading the "
                                   "EEPROM for the backup (50%) \u2026");
    model.Progress(TSessionStage::Writing, 0.25, milliseconds(13000));
    // Stop only asks: the run goes on until its outcome is reported, and a second stop is not
    // offered meanwhile.
    EXPECT_TRUE(model.Stop());
    EXPECT_FALSE(model.View().CanStop);
    EXPECT_EQ(model.View().Progress->Step, "Stopping: nothing is written");
    // Replaces the first message: with the write under way, "nothing is written" would no longer
    // be true.
    model.StopWaitsForTheWrite();
    EXPECT_EQ(model.View().Progress->Step,
              "Stopping once the write, which has begun, has ended and been checked");
    model.Failed(EBoardFailure("stopped by the user", TBoardLeft::Untouched, {}), At(4, 20, 9));
    EXPECT_FALSE(model.View().Progress || model.View().Running);
}

TEST(RestoreModel, AsksBeforeARunIsLeftOutOfSight) {
    Restoring restoring(Holding(kFourHundred));
    TRestoreModel& model = restoring.model;
    // The fixture's read has already ended, so there is no run to ask about.
    EXPECT_FALSE(model.CloseQuestion(false));
    ASSERT_TRUE(model.Restore(false, milliseconds(2000)));
    const auto close = model.CloseQuestion(false);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->Text.rfind("A run still writes the board on /dev/ttyUSB1.", 0), 0U);
    EXPECT_EQ(close->Yes, "Stop the run");
    EXPECT_EQ(model.CloseQuestion(true)->Yes, "Stop the run and leave");
}

} // namespace
} // namespace vardel
