// The Board dialog's behaviour, as every front-end draws it: what a write will put in, what each
// action starts, the run's named steps, the headline and the changes at its end, the put-back of
// what the board held, the question for a boot loader not known, and a run not left out of sight.
#include "board/BoardDialogModel.h"

#include "board/BoardError.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardel {
namespace {

using std::chrono::milliseconds;

constexpr TConfigImage kFourHundred{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x00};
// 0x0960 is 2400. The other bytes equal those of kFourHundred, so going from one image to the
// other changes the X steps and nothing else.
constexpr TConfigImage kTwentyFourHundred{0x01, 0x09, 0x60, 0x01, 0x90, 0x9B, 0x9B, 0x00};
constexpr auto kPort = "/dev/ttyUSB1";
constexpr auto kBackup =
    "/home/u/.local/state/vardel/backups/2026-12-26_00-03-33_m328p_ttyUSB1.eep";

// The date stays zero, since the headlines show just the time of day. How long a run took comes
// from the milliseconds given to the model, not from this clock.
std::tm At(int hour, int minute, int second) {
    std::tm at{};
    at.tm_hour = hour;
    at.tm_min = minute;
    at.tm_sec = second;
    return at;
}

// The EEPROM of a board that holds `image` at addresses 0 to 7 and a firmware's bytes after it.
TEepromBytes Holding(const TConfigImage& image) {
    // 0x5A is neither the erased value FF nor a byte of the images, so what lies after address 7
    // can be told apart from both.
    TEepromBytes bytes(1024, 0x5A);
    std::copy(image.begin(), image.end(), bytes.begin());
    return bytes;
}

// Before and After are whole EEPROMs of 1024 bytes, while Held is the 8-byte image alone. The
// model gets its list of changes from such an outcome.
TBoardOutcome WriteOutcome(const TConfigImage& before, const TConfigImage& after) {
    TBoardOutcome outcome;
    outcome.Before = Holding(before);
    outcome.After = Holding(after);
    outcome.Held = after;
    return outcome;
}

// A dialog ready to write the form's 400-step image.
TBoardDialogModel Ready() {
    // Writing needs both calls: SetReady says that the board's choices are complete, and SetImage
    // that the form gives a valid image. Reading needs the first alone.
    TBoardDialogModel dialog(TFrontEnd::Window);
    dialog.SetReady(true);
    dialog.SetImage(kFourHundred);
    return dialog;
}

TEST(BoardDialogModel, ShowsWhatAWriteWillPutInAsTheFormChanges) {
    TBoardDialogModel dialog = Ready();
    EXPECT_EQ(dialog.View().Preview, "Write puts into addresses 0 to 7:\n"
                                     "Driver: bipolar [L298] (code 0)\n"
                                     "Homing: simultaneous (code 0)\n"
                                     "Resolution: 8 bit (code 0)\n"
                                     "X-Axis: 400 steps, acceleration 100\n"
                                     "Y-Axis: 400 steps, acceleration 100\n"
                                     "Bytes: 01019001909B9B00\n");
    EXPECT_TRUE(dialog.View().CanWrite);
    // An absent image comes with the form's reason, which the preview repeats and closes with a
    // full stop.
    dialog.SetImage(std::nullopt, "X-Axis Angle: 720 is not a valid value");
    EXPECT_EQ(dialog.View().Preview,
              "Write puts nothing into the board now: X-Axis Angle: 720 is not a valid value.");
    EXPECT_FALSE(dialog.View().CanWrite);
    EXPECT_TRUE(dialog.View().CanRead);
    // Start answers an action that is not possible now with an empty result, so a caller has to
    // check it before using the task.
    EXPECT_FALSE(dialog.Start(TBoardAction::Write, kPort, milliseconds(0)));
    // NotReady speaks of the board's choices alone. A fault in the form shows in the preview and
    // leaves this text empty.
    EXPECT_EQ(dialog.View().NotReady, "");
    dialog.SetReady(false, "choose the controller's chip");
    EXPECT_FALSE(dialog.View().CanRead);
    EXPECT_EQ(dialog.View().NotReady, "choose the controller's chip");
}

TEST(BoardDialogModel, AWriteShowsWhatItChangedAndCanBePutBack) {
    TBoardDialogModel dialog = Ready();
    // The start time counts for the headline: the run goes from 1000 to 5700 ms and is reported as
    // 4.7 s.
    const auto write = dialog.Start(TBoardAction::Write, kPort, milliseconds(1000));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->Task.Kind, TBoardTask::TKind::Write);
    // The task carries the 8 bytes of the image and not a whole EEPROM, so a write has no content
    // for the addresses after 7.
    EXPECT_EQ(write->Task.Bytes, TEepromBytes(kFourHundred.begin(), kFourHundred.end()));
    EXPECT_FALSE(write->Trust.BootLoaderWritesEeprom);
    EXPECT_EQ(write->Trust.FrontEnd, TFrontEnd::Window);
    const TBoardDialogView& running = dialog.View();
    EXPECT_TRUE(running.Running);
    EXPECT_FALSE(running.ChoicesEditable || running.CanWrite || running.CanRead);
    EXPECT_TRUE(running.CanStop);
    EXPECT_FALSE(dialog.Start(TBoardAction::Read, kPort, milliseconds(1100))) << "one run at once";

    // The backup's path arrives while the run is still going, before its outcome. The model has to
    // keep it, because both the details and the later put-back use it.
    dialog.BackupKept(kBackup);
    dialog.Succeeded(WriteOutcome(kTwentyFourHundred, kFourHundred), milliseconds(5700),
                     At(0, 3, 37));
    const TBoardDialogView& done = dialog.View();
    EXPECT_EQ(done.Headline, "Written and verified: 8 bytes in 4.7 s, 00:03:37");
    EXPECT_EQ(done.Result, TRunResult::Succeeded);
    // Fields that stayed the same are left out: Y has 400 steps before and after, so X alone is
    // listed.
    EXPECT_EQ(done.Changes, std::vector<std::string>{"X-Axis: 2400 \u2192 400 steps"});
    EXPECT_NE(done.Details.find("What it held before is kept in " + std::string(kBackup)),
              std::string::npos);
    EXPECT_FALSE(done.Running || done.Progress);
    EXPECT_TRUE(done.Status.empty());
    ASSERT_TRUE(done.CanPutBack);

    // The put-back writes addresses 0 to 7 as they were, and only while the board still holds
    // what the write put in.
    const auto putBack = dialog.Start(TBoardAction::PutBack, "/dev/ttyUSB7", milliseconds(9000));
    ASSERT_TRUE(putBack);
    EXPECT_EQ(putBack->Task.Kind, TBoardTask::TKind::Restore);
    // Whole is false although Bytes holds all 1024 bytes of the earlier content: the put-back is
    // limited to the configuration's addresses, and the firmware's bytes after them are not to be
    // written back.
    EXPECT_FALSE(putBack->Task.Whole);
    EXPECT_EQ(putBack->Task.Bytes, Holding(kTwentyFourHundred));
    // Expected is the image that the write left. It lets the run find out that the board has
    // changed since, or is another one, before the old bytes go in.
    EXPECT_EQ(putBack->Task.Expected, kFourHundred);
    EXPECT_EQ(putBack->Task.Backup, kBackup);
    EXPECT_EQ(dialog.View().Status.find("Putting back what the board on /dev/ttyUSB1 held"), 0U)
        << "the board the write was on, whatever the port field says now";
    EXPECT_TRUE(dialog.View().Headline.empty() && dialog.View().Changes.empty())
        << "the write's end is not shown while the put-back runs";
    EXPECT_EQ(dialog.View().Result, TRunResult::None);
    // The two images change places, as the put-back starts from what the write left. From 9000 to
    // 12000 ms makes the 3.0 s of the headline.
    dialog.Succeeded(WriteOutcome(kFourHundred, kTwentyFourHundred), milliseconds(12000),
                     At(0, 3, 45));
    EXPECT_EQ(dialog.View().Headline, "Put back and verified: 8 bytes in 3.0 s, 00:03:45");
    EXPECT_EQ(dialog.View().Changes, std::vector<std::string>{"X-Axis: 400 \u2192 2400 steps"});
    // A put-back offers no put-back of its own, so the button cannot swap the two images back and
    // forth.
    EXPECT_FALSE(dialog.View().CanPutBack);
}

TEST(BoardDialogModel, AWriteOfWhatTheBoardHeldSaysNothingChanged) {
    TBoardDialogModel dialog = Ready();
    ASSERT_TRUE(dialog.Start(TBoardAction::Write, kPort, milliseconds(0)));
    dialog.Succeeded(WriteOutcome(kFourHundred, kFourHundred), milliseconds(2000), At(1, 2, 3));
    EXPECT_EQ(dialog.View().Changes,
              std::vector<std::string>{"Nothing changed: the board held these settings already."});

    ASSERT_TRUE(dialog.Start(TBoardAction::Write, kPort, milliseconds(3000)));
    // An erased board has no steps or codes to compare field by field. The changes are then given
    // as two full descriptions, one before and one now.
    TConfigImage erased{};
    erased.fill(0xFF);
    dialog.Succeeded(WriteOutcome(erased, kFourHundred), milliseconds(5000), At(1, 2, 5));
    EXPECT_EQ(dialog.View().Changes,
              (std::vector<std::string>{
                  "Before: FFFFFFFFFFFFFFFF: erased, no configuration",
                  "Now: 01019001909B9B00, a configuration (X 400 steps, Y 400 steps)"}));
}

// The action and what the board was left with choose the opening words of the headline, and the
// message supplies the cause.
struct FailureCase {
    const char* name;
    TBoardAction action;
    TBoardLeft left;
    std::string message;
    std::string headline;
    TRunResult result;
};

class BoardDialogFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BoardDialogFailure, HeadlinesWhatTheBoardWasLeftWith) {
    const FailureCase& row = GetParam();
    TBoardDialogModel dialog = Ready();
    // The run has to be started first, since the model takes from it whether the headline says
    // "Nothing written" or "Nothing read".
    ASSERT_TRUE(dialog.Start(row.action, kPort, milliseconds(0)));
    dialog.Failed(EBoardFailure(row.message, row.left, kBackup), At(10, 0, 5));
    EXPECT_EQ(dialog.View().Headline, row.headline);
    EXPECT_EQ(dialog.View().Result, row.result);
    // The headline shortens the message, so the details must begin with the full text or the part
    // cut off would be lost.
    EXPECT_EQ(dialog.View().Details.find(row.message), 0U);
    // These failures carry no answer from a boot loader, and without one there is nothing to ask
    // the user.
    EXPECT_FALSE(dialog.View().Question);
    EXPECT_TRUE(dialog.View().CanWrite);
}

// In these rows the cause ends before the first opening bracket: "avrdude crashed (segmentation
// fault) while ..." becomes "avrdude crashed". The time of day follows after a comma.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardDialogFailure,
    testing::Values(
        FailureCase{"SilentBoard", TBoardAction::Write, TBoardLeft::Untouched,
                    "the board on /dev/ttyUSB1 did not answer within 18 s (avrdude: ser_recv: "
                    "programmer is not responding); nothing was written to the board",
                    "Nothing written: the board on /dev/ttyUSB1 did not answer within 18 s, "
                    "10:00:05",
                    TRunResult::NothingDone},
        FailureCase{"KnownBootLoader", TBoardAction::Read, TBoardLeft::Untouched,
                    "the boot loader on /dev/ttyUSB1 is Optiboot 4.4 (hardware version 3), which "
                    "cannot read EEPROM. Nothing was read.",
                    "Nothing read: the boot loader on /dev/ttyUSB1 is Optiboot 4.4, 10:00:05",
                    TRunResult::NothingDone},
        FailureCase{"CrashInTheWrite", TBoardAction::Write, TBoardLeft::MayHoldPart,
                    "avrdude crashed (segmentation fault) while it wrote the board; its EEPROM "
                    "may hold part of the write",
                    "The write did not finish: avrdude crashed, 10:00:05",
                    TRunResult::MayHoldPart}),
    test::CaseName());

// A boot loader not known is asked about after the session that met it, which wrote nothing; the
// write that follows holds for that boot loader's answer alone.
TEST(BoardDialogModel, AsksOfABootLoaderNotKnownAndWritesInASessionOfItsOwn) {
    TBoardDialogModel dialog = Ready();
    ASSERT_TRUE(dialog.Start(TBoardAction::Write, kPort, milliseconds(0)));
    // This answer, given to EBoardFailure as its last argument, is what turns a plain failure into
    // a question.
    TProgrammerAnswer answer;
    answer.Protocol = TProgrammerAnswer::TProtocol::Stk500v1;
    answer.Major = 8;
    dialog.Failed(EBoardFailure("the boot loader on /dev/ttyUSB1 answers with hardware version 3",
                                TBoardLeft::Untouched, {}, answer),
                  At(0, 0, 1));
    ASSERT_TRUE(dialog.View().Question);
    EXPECT_EQ(dialog.View().Question->Yes, "It does: write through it");
    EXPECT_FALSE(dialog.View().CanWrite) << "the question is answered first";

    // Saying yes starts a new run at once and returns it as Start does, so the front-end needs no
    // second press of Write.
    const auto vouched = dialog.Answer(true, milliseconds(4000));
    ASSERT_TRUE(vouched);
    EXPECT_EQ(vouched->Task.Kind, TBoardTask::TKind::Write);
    EXPECT_TRUE(vouched->Trust.BootLoaderWritesEeprom);
    // The trust is tied to the exact answer that was met. A board with another boot loader, put on
    // in the meantime, is not covered by the user's yes.
    EXPECT_EQ(vouched->Trust.VouchedAnswer, answer);
    EXPECT_FALSE(dialog.View().Question);

    // Not remembered: the next write asks the boot loader afresh.
    dialog.Succeeded(WriteOutcome(kFourHundred, kFourHundred), milliseconds(6000), At(0, 0, 3));
    const auto next = dialog.Start(TBoardAction::Write, kPort, milliseconds(7000));
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->Trust.BootLoaderWritesEeprom);

    dialog.Failed(EBoardFailure("refused", TBoardLeft::Untouched, {}, answer), At(0, 0, 4));
    // Saying no returns no run, removes the question and makes Write available again.
    EXPECT_FALSE(dialog.Answer(false, milliseconds(9000)));
    EXPECT_FALSE(dialog.View().Question);
    EXPECT_TRUE(dialog.View().CanWrite);
}

TEST(BoardDialogModel, NamesEachStepWithACountOrAFraction) {
    TBoardDialogModel dialog = Ready();
    ASSERT_TRUE(dialog.Start(TBoardAction::Write, kPort, milliseconds(1000)));
    // Progress is empty when nothing runs, so this helper may be called during a run only. It
    // returns a copy, which later calls on the dialog do not change.
    const auto progress = [&dialog] {
        return *dialog.View().Progress;
    };
    // The time shown counts from the start of the run and drops the fraction: 4200 - 1000 is 3.2
    // s, shown as "3 s".
    dialog.Tick(milliseconds(4200));
    EXPECT_EQ(progress(), (TRunProgress{"Waiting for the board on /dev/ttyUSB1 to answer",
                                        std::nullopt, "3 s"}));
    // After this call the count also names the limit. The elapsed time is still taken from the
    // start: 10000 - 1000 gives the 9 s.
    dialog.Waiting(milliseconds(10000));
    EXPECT_EQ(progress().Count, "9 s, giving up after 18 s");
    dialog.Progress(TSessionStage::ReadingFirst, 0.4, milliseconds(11000));
    EXPECT_EQ(progress(), (TRunProgress{"Reading the EEPROM for the backup", 0.4, "40%"}));
    EXPECT_EQ(dialog.View().Status, "Writing the board on /dev/ttyUSB1: Reading the EEPROM for "
                                    "the backup (40%) \u2026");
    // The stage comes with a value of 1, yet no fraction may be shown for it, as a full bar would
    // look like the end of the run.
    dialog.Progress(TSessionStage::SavingBackup, 1, milliseconds(12000));
    EXPECT_EQ(progress().Step, "Saving the backup");
    EXPECT_FALSE(progress().Done);
    dialog.Progress(TSessionStage::Writing, 0.25, milliseconds(12500));
    EXPECT_EQ(progress(),
              (TRunProgress{"Writing, verifying and reading the EEPROM back", 0.25, "25%"}));
}

TEST(BoardDialogModel, AStopSaysWhatItWaitsFor) {
    TBoardDialogModel dialog = Ready();
    ASSERT_TRUE(dialog.Start(TBoardAction::Write, kPort, milliseconds(0)));
    // The first request is accepted and the second refused, so a front-end can pass on one stop
    // per run.
    EXPECT_TRUE(dialog.Stop());
    EXPECT_FALSE(dialog.Stop()) << "asked once";
    EXPECT_FALSE(dialog.View().CanStop);
    EXPECT_EQ(dialog.View().Progress->Step, "Stopping: nothing is written");
    // Until this call the dialog promises that nothing is written. Once the write has begun that
    // would be untrue, so the step's text has to change.
    dialog.StopWaitsForTheWrite();
    EXPECT_EQ(dialog.View().Progress->Step,
              "Stopping once the write, which has begun, has ended and been checked");
}

TEST(BoardDialogModel, ARunThatNeverReachedTheBoardLeavesTheLastResult) {
    TBoardDialogModel dialog = Ready();
    ASSERT_TRUE(dialog.Start(TBoardAction::Write, kPort, milliseconds(0)));
    dialog.BackupKept(kBackup);
    dialog.Succeeded(WriteOutcome(kTwentyFourHundred, kFourHundred), milliseconds(4700),
                     At(0, 3, 37));
    // This has to be a copy: the dialog goes on changing, and the old headline and changes are
    // compared with the new ones below.
    const TBoardDialogView written = dialog.View();
    ASSERT_TRUE(dialog.Start(TBoardAction::Read, kPort, milliseconds(9000)));
    // Abandon ends a run that has no outcome. The earlier result comes back together with its
    // put-back, which still fits the board because this run never touched it.
    dialog.Abandon();
    EXPECT_EQ(dialog.View().Headline, written.Headline);
    EXPECT_EQ(dialog.View().Changes, written.Changes);
    EXPECT_FALSE(dialog.View().Running || dialog.View().Progress);
    EXPECT_TRUE(dialog.View().CanWrite && dialog.View().CanPutBack);
}

TEST(BoardDialogModel, AsksBeforeARunIsLeftOutOfSight) {
    TBoardDialogModel dialog = Ready();
    // Without a run there is nothing to lose, so neither way of closing asks.
    EXPECT_FALSE(dialog.CloseQuestion(false));
    EXPECT_FALSE(dialog.CloseQuestion(true));
    ASSERT_TRUE(dialog.Start(TBoardAction::Write, kPort, milliseconds(0)));
    // False stands for closing the dialog and true for leaving the program, which is why the
    // second question's yes also says that it leaves.
    const auto close = dialog.CloseQuestion(false);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->Yes, "Stop the run");
    EXPECT_EQ(close->No, "Keep it running");
    const auto quit = dialog.CloseQuestion(true);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->Yes, "Stop the run and leave");
    EXPECT_NE(quit->Text.find("/dev/ttyUSB1"), std::string::npos);
}

// The restore dialog's run has the port: nothing starts here until it ends, and the dialog says
// why.
TEST(BoardDialogModel, StartsNothingWhileAnotherRunHasTheBoard) {
    TBoardDialogModel dialog = Ready();
    // The text does two jobs: while it is not empty it blocks the actions and the choices, and it
    // is shown as the reason.
    dialog.SetOtherRun("Restoring a backup on the board on /dev/ttyUSB1 \u2026");
    EXPECT_FALSE(dialog.View().CanWrite || dialog.View().CanRead || dialog.View().ChoicesEditable);
    EXPECT_EQ(dialog.View().OtherRun, "Restoring a backup on the board on /dev/ttyUSB1 \u2026");
    EXPECT_EQ(dialog.View().NotReady, "") << "the board's choices are still ready";
    EXPECT_FALSE(dialog.Start(TBoardAction::Write, kPort, milliseconds(0)));
    // An empty text lifts the block. The image and the choices set earlier are still there, so
    // Write is possible again without setting them anew.
    dialog.SetOtherRun({});
    EXPECT_TRUE(dialog.View().CanWrite && dialog.View().ChoicesEditable);
    EXPECT_EQ(dialog.View().OtherRun, "");
}

} // namespace
} // namespace vardel
