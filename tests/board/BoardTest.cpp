// vardel-eep write and read against real boot loaders in a simulated board, through Debian's
// avrdude: what the board holds afterwards, byte for byte (its EEPROM, and its flash below the
// boot loader, which the board process checks itself), and every way a write or read fails.
#include "BoardProcess.h"
#include "BoardTool.h"
#include "ProgramRun.h"
#include "Stk500Target.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vardel {
namespace {

namespace fs = std::filesystem;

using test::BoardProcess;
using TBootLoader = BoardProcess::TBootLoader;
using namespace test::board;

// The board starts with a pattern in its whole EEPROM, and the comparison at the end covers all of
// it, so a stray write beyond address 7 would show as well as a wrong byte within the
// configuration.
TEST_F(Board, WriteFromSettingsChangesAddressesZeroToSevenOnly) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written = Tool(Joined({"write", "--x-mode", "1/16"}, Connection(board.Port())));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The step counts are two bytes each, high byte first: 0C80 is 3200 for X and 0190 is 400 for
    // Y. Only X was given a mode, so Y keeps the 400 that both axes have without settings.
    EXPECT_EQ(written.out, "driver:      \"bipolar    [L298]\" (code 0)\n"
                           "homing:      \"simultaneous\" (code 0)\n"
                           "resolution:  \"16 bit\" (code 1)\n"
                           "X-Axis:      3200 steps, acceleration 100\n"
                           "Y-Axis:      400 steps, acceleration 100\n"
                           "bytes:       010C8001909B9B80\n");
    // A second run of the tool asks the board itself, so what it shows comes from the EEPROM and
    // not from the settings of the first run. It has to happen before Stop, which ends the board
    // and hands over its EEPROM.
    const auto read = Tool(Joined({"read", "--json"}, Connection(board.Port())));
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find(R"("x":{"steps":3200,"acceleration":100})"), std::string::npos);
    EXPECT_NE(read.out.find(R"("bytes":"010C8001909B9B80")"), std::string::npos) << read.out;
    EXPECT_EQ(board.Stop(),
              Written(test::PatternEeprom(), {0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80}));
}

// The file is made by the tool and then named by the same relative path, so both runs must work in
// the same directory.
TEST_F(Board, WriteFromAFileOfTheUser) {
    ASSERT_EQ(Tool({"make", "--homing", "y", "-o", "mine.eep"}).exitCode, 0);
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written = Tool(Joined({"write", "mine.eep"}, Connection(board.Port())));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_NE(written.out.find("homing:      \"Y axis first\" (code 2)\n"), std::string::npos);
    // The last byte is 88 where the default configuration has 80: the added 08 is homing code 2.
    // Both step counts are 0190, which is 400, as the file was made without axis settings.
    EXPECT_EQ(board.Stop(),
              Written(test::PatternEeprom(), {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x88}));
}

// Starts from a board that already holds a configuration, since a read of anything else is
// refused, as ErasedEepromHoldsNoConfiguration shows. The EEPROM is compared afterwards too: a
// read must leave it alone.
TEST_F(Board, ReadShowsWhatTheBoardHolds) {
    BoardProcess board(dir.Path(), ConfiguredEeprom());
    const auto read = Tool(Joined({"read"}, Connection(board.Port())));
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, kInitialShown);
    EXPECT_EQ(board.Stop(), ConfiguredEeprom());
    EXPECT_TRUE(FilesIn(backups).empty()) << "a read keeps no backup";
}

// Every write keeps what the whole EEPROM held before it, as Intel HEX, and says where; `show`
// reads it and a write of it puts the configuration back (the rest was never changed).
TEST_F(Board, WriteKeepsTheEepromAsItWasAndItsBackupPutsItBack) {
    BoardProcess board(dir.Path(), ConfiguredEeprom());
    const auto written = Tool(Joined({"write", "--x-mode", "1/16"}, Connection(board)));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The path is taken from what the tool says on standard error, and is empty when it names no
    // backup. The steps below all use it, hence the ASSERT that follows.
    const fs::path backup = BackupNamed(written.err);
    ASSERT_FALSE(backup.empty()) << written.err;
    EXPECT_EQ(FilesIn(backups), std::vector<fs::path>{backup});
    // The backup is compared with the whole starting EEPROM, not just the eight bytes that the
    // write replaced.
    EXPECT_EQ(HexBytes(backup), Bytes(ConfiguredEeprom()));
    const auto shown = Tool({"show", backup.string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, kInitialShown);

    // The board is still running and holds 3200 X steps now. Writing the backup must bring back
    // the text and the bytes of the start, with no setting given again.
    const auto restored = Tool(Joined({"write", backup.string()}, Connection(board)));
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, kInitialShown);
    EXPECT_EQ(board.Stop(), ConfiguredEeprom());
    // The restoring write kept a backup of its own: the board as the first write left it.
    const auto kept = FilesIn(backups);
    // Both backups must be there: a restoring write that reused the first file's name would
    // destroy the very copy being restored, and leave one file here.
    ASSERT_EQ(kept.size(), 2U);
    const fs::path second = BackupNamed(restored.err);
    EXPECT_NE(second, backup);
    // The expected bytes are the starting EEPROM with the first write's configuration over
    // addresses 0 to 7, which is what the second write found on the board.
    EXPECT_EQ(HexBytes(second),
              Bytes(Written(ConfiguredEeprom(), {0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80})));
}

// A path given with --backup replaces the usual folder and does not add to it: the file must be at
// that path, and the backups folder must stay empty.
TEST_F(Board, BackupWhereTheUserSays) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const fs::path mine = dir.Path() / "before-the-write.hex";
    const auto written = Tool(Joined({"write", "--backup", mine.string()}, Connection(board)));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(BackupNamed(written.err), mine) << written.err;
    EXPECT_EQ(HexBytes(mine), Bytes(test::PatternEeprom()));
    EXPECT_TRUE(FilesIn(backups).empty());
    EXPECT_EQ(board.Stop(),
              Written(test::PatternEeprom(), {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80}));
}

TEST_F(Board, BackupInTheHomeWithoutAStateFolderSet) {
    // Without XDG_STATE_HOME the state folder falls back to .local/state under HOME. HOME is
    // pointed into the test's directory, so the run leaves nothing in the home of whoever starts
    // the tests. Both variables have to be set before the tool is started.
    const EnvironmentVariable unset("XDG_STATE_HOME", std::nullopt);
    const EnvironmentVariable home("HOME", (dir.Path() / "home").string());
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written = Tool(Joined({"write"}, Connection(board)));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The test creates none of these folders itself; it only expects the finished path with one
    // backup in it.
    const auto kept = FilesIn(dir.Path() / "home" / ".local" / "state" / "vardel" / "backups");
    ASSERT_EQ(kept.size(), 1U) << written.err;
    EXPECT_EQ(BackupNamed(written.err), kept.front());
    EXPECT_EQ(HexBytes(kept.front()), Bytes(test::PatternEeprom()));
}

// A backup that cannot be kept stops the write before a byte is written.
struct BackupFaultCase {
    const char* name;
    std::string backup; // DIR stands for the test's directory
};

class BackupNotKept : public Board, public testing::WithParamInterface<BackupFaultCase> {};

// Each path fails for a reason of its own: a folder that does not exist, a plain file where a
// folder is needed, and a folder that takes no new files. The outcome must be the same for all
// three.
TEST_P(BackupNotKept, StopsTheWrite) {
    // Used by the case FolderIsAFile: nothing can be created below a plain file.
    test::WriteFile(dir.Path() / "a-file", "");
    std::string backup = GetParam().backup;
    // Cuts off the three letters and puts the directory in their place: "DIR/a-file/backup.hex"
    // becomes the test's directory followed by "/a-file/backup.hex". The table is built before
    // there is a test directory, so the path cannot be complete there. The path under /sys has no
    // such prefix and stays as it is.
    if (backup.starts_with("DIR")) {
        backup = dir.Path().string() + backup.substr(3);
    }
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto result = Tool(Joined({"write", "--backup", backup}, Connection(board)));
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(backup), std::string::npos) << result.err;
    // The error names the path that failed, but must not announce a backup as kept: the empty path
    // means that no such announcement was found.
    EXPECT_EQ(BackupNamed(result.err), fs::path()) << result.err;
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupNotKept,
    testing::Values(BackupFaultCase{"FolderMissing", "DIR/no-such-folder/backup.hex"},
                    BackupFaultCase{"FolderIsAFile", "DIR/a-file/backup.hex"},
                    // sysfs takes no new files, not even from root
                    BackupFaultCase{"FolderReadOnly", "/sys/vardel-backup.hex"}),
    test::CaseName());

// Failures on a working board: each says why, ends with 1 (2 for a usage error), and leaves the
// EEPROM as it was.
struct RefusalCase {
    const char* name;
    // PORT must be a word of its own, because only whole words equal to it are replaced.
    std::vector<std::string> arguments; // PORT stands for the board's port
    int exitCode;
    std::string message; // a part of standard error
};

class BoardRefuses : public Board, public testing::WithParamInterface<RefusalCase> {};

// Every case gets a working board and the same bad file, whether it uses them or not, so that the
// refusal can only come from the arguments.
TEST_P(BoardRefuses, AndLeavesTheEepromAsItWas) {
    // The record's bytes before the checksum add up to 2E1 in hexadecimal. The low byte is E1, and
    // 100 - E1 gives 1F, so the 1E at the end is off by one. The eight data bytes are otherwise
    // the default configuration, which leaves the checksum as the only reason to refuse.
    test::WriteFile(dir.Path() / "bad.eep", ":0800000001019001909B9B801E\r\n:00000001FF\r\n");
    BoardProcess board(dir.Path(), test::PatternEeprom());
    std::vector<std::string> arguments = GetParam().arguments;
    // The arguments are copied first because the parameter is const, and the port's name is known
    // only once the board runs.
    std::replace(arguments.begin(), arguments.end(), std::string("PORT"), board.Port());
    const auto result = Tool(arguments);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

// Exit code 2 goes to a command line that makes no sense, 1 to a request that was understood and
// refused. FileAndSettings names the bad file and still ends with 2: the command line is judged
// before the file is read. With /nonexistent as avrdude, an error about the file or the settings
// shows that they were checked first. The values -c and -F are joined to their options with "=",
// so that they arrive as values and not as options.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardRefuses,
    testing::Values(
        RefusalCase{"AnotherPart", Joined({"write"}, Connection("PORT", "m168")), 1,
                    "vardel-eep: the chip on the board is not the part asked for (--part m168, an "
                    "ATmega168): it answers with the signature 0x1e950f (probably m328p); nothing "
                    "was written to the board on "},
        // Settings the window refuses never start avrdude (none could be started here).
        RefusalCase{"SettingsTheWindowRefuses",
                    Joined({"write", "--y-revolutions", "200", "--avrdude", "/nonexistent"},
                           Connection("PORT")),
                    1,
                    "vardel-eep: Y-Axis: the step count 80400 is outside the allowed range 0 to "
                    "65535.\n"},
        RefusalCase{"FileShowRefuses",
                    Joined({"write", "bad.eep", "--avrdude", "/nonexistent"}, Connection("PORT")),
                    1, "vardel-eep: bad.eep:1: the checksum is 1E, should be 1F\n"},
        RefusalCase{"FileAndSettings",
                    Joined({"write", "bad.eep", "--x-angle", "1"}, Connection("PORT")), 2,
                    "give a file or settings, not both"},
        RefusalCase{"ProgrammerLikeAnOption",
                    {"write", "--programmer=-c", "--port", "PORT", "--part", "m328p"},
                    2,
                    "the programmer \"-c\" begins with \"-\""},
        RefusalCase{"PartLikeAnOption",
                    {"read", "--programmer", "arduino", "--port", "PORT", "--part=-F"},
                    2,
                    "the part \"-F\" begins with \"-\""},
        RefusalCase{"UnknownProgrammer",
                    {"write", "--programmer", "arduinoo", "--port", "PORT", "--part", "m328p"},
                    1,
                    "avrdude knows no programmer \"arduinoo\""},
        RefusalCase{"UnknownPart", Joined({"write"}, Connection("PORT", "m328q")), 1,
                    "avrdude knows no part \"m328q\""},
        RefusalCase{"AvrdudeNamedButMissing",
                    Joined({"write", "--avrdude", "/nonexistent/avrdude"}, Connection("PORT")), 1,
                    "vardel-eep: /nonexistent/avrdude cannot be started: No such file or "
                    "directory.\n"}),
    test::CaseName());

// Boot loaders known by the versions they tell not to reach the EEPROM right, whichever
// programmer of avrdude's reaches them: refused before avrdude is told to touch a memory, even
// when told that the boot loader writes EEPROM. Optiboot 4.x takes every EEPROM page for flash: a
// write would erase and rewrite the firmware's first page, a read would show flash as the
// configuration. The Arduino Mega's boot loader reads EEPROM from twice the address asked for.
struct RefusedBootLoaderCase {
    const char* name;
    TBootLoader bootLoader;
    std::string programmer;             // avrdude's name, as the user gives it
    std::vector<std::string> arguments; // before the connection
    std::string refusal;                // what the tool says of the boot loader
};

// The sentence breaks off after "cannot " so that each case can go on with "write" or "read".
// These constants are plain character pointers, which cannot be added to one another; the cases
// therefore wrap the first one in a std::string.
constexpr auto kOptiboot =
    "is Optiboot 4.4 (hardware version 3, firmware version 4.4), which cannot ";
constexpr auto kMega = "is the Arduino Mega's boot loader (stk500boot) 2.10 (hardware version 15, "
                       "firmware version 2.10), which cannot ";
// Goes between the verb and its past form: kMega, "write", this text and "written." make one full
// message, and "read" with "read." makes the other.
constexpr auto kMegaReason = " EEPROM: it reads EEPROM from twice the address asked for, so the "
                             "backup, the check of a write and what it shows would be of other "
                             "bytes. Nothing was ";

// Takes the boot loader, the programmer and the arguments from the case and holds every
// combination to the same result: an error, no output, an untouched board and no backup.
class RefusedBootLoader : public Board,
                          public testing::WithParamInterface<RefusedBootLoaderCase> {};

TEST_P(RefusedBootLoader, KeepsTheBoardAsItWas) {
    // Needed by the cases that write mine.eep. It is made for all of them, which does no harm to
    // the others, and its success is asserted because a missing file would be refused for the
    // wrong reason.
    ASSERT_EQ(Tool({"make", "--homing", "y", "-o", "mine.eep"}).exitCode, 0);
    // A vector rather than the fixed-size Eeprom, because the size depends on the boot loader's
    // chip: the ATmega2560 has 4096 bytes of EEPROM, the ATmega328P 1024.
    std::vector<std::uint8_t> eeprom =
        test::PatternEeprom(BoardProcess::EepromSize(GetParam().bootLoader));
    const BoardProcess::Eeprom configured = ConfiguredEeprom();
    // Puts a valid configuration at addresses 0 to 7 and leaves the pattern behind it. The refusal
    // then cannot be put down to an EEPROM without a configuration.
    std::copy_n(configured.begin(), 8, eeprom.begin());
    BoardProcess board(dir.Path(), eeprom, GetParam().bootLoader);
    const auto result = Tool(Joined(GetParam().arguments, Through(GetParam().programmer, board)));
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The port and the refusal are searched for as one piece, so the message must tie this boot
    // loader to this port. Some cases give only the beginning of the refusal.
    EXPECT_NE(result.err.find("vardel-eep: the boot loader on " + board.Port() + " " +
                              GetParam().refusal),
              std::string::npos)
        << result.err;
    // StopWhole gives the EEPROM at its full size for this chip, so the comparison reaches beyond
    // the part that a smaller chip would have.
    EXPECT_EQ(board.StopWhole(), eeprom);
    // A backup is read from the board before a write. A file here would mean that the EEPROM was
    // read through a boot loader known to send other bytes.
    EXPECT_TRUE(FilesIn(backups).empty()) << "a backup of what was never read";
}

// Each boot loader is tried with a write, a read and the option that says it writes EEPROM. The
// option changes nothing here, unlike for the unknown versions in BootLoaderVersions. The Mega
// cases go through two programmers, so a check tied to the name "wiring" would fail.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedBootLoader,
    testing::Values(
        RefusedBootLoaderCase{"OptibootWriteFromSettings",
                              TBootLoader::Optiboot,
                              "arduino",
                              {"write", "--x-mode", "1/16"},
                              std::string(kOptiboot) + "write EEPROM: it takes EEPROM for flash, "
                                                       "so it would write the configuration over "
                                                       "the controller's firmware, and it sends "
                                                       "flash for EEPROM. Nothing was written."},
        RefusedBootLoaderCase{"OptibootWriteFromAFile",
                              TBootLoader::Optiboot,
                              "arduino",
                              {"write", "mine.eep"},
                              std::string(kOptiboot) + "write EEPROM"},
        RefusedBootLoaderCase{"OptibootWriteSaidToWriteEeprom",
                              TBootLoader::Optiboot,
                              "arduino",
                              {"write", "--boot-loader-writes-eeprom"},
                              std::string(kOptiboot) + "write EEPROM"},
        RefusedBootLoaderCase{"OptibootRead",
                              TBootLoader::Optiboot,
                              "arduino",
                              {"read"},
                              std::string(kOptiboot) + "read EEPROM: it takes EEPROM for flash, "
                                                       "so it would write the configuration over "
                                                       "the controller's firmware, and it sends "
                                                       "flash for EEPROM. Nothing was read."},
        RefusedBootLoaderCase{"OptibootReadSaidToReadEeprom",
                              TBootLoader::Optiboot,
                              "arduino",
                              {"read", "--boot-loader-writes-eeprom"},
                              std::string(kOptiboot) + "read EEPROM"},
        RefusedBootLoaderCase{"MegaWriteThroughWiring",
                              TBootLoader::Mega2560,
                              "wiring",
                              {"write", "mine.eep"},
                              std::string(kMega) + "write" + kMegaReason + "written."},
        // avrdude's STK500v2 programmer reaches the same boot loader, at the same baud rate.
        RefusedBootLoaderCase{"MegaWriteThroughStk500v2",
                              TBootLoader::Mega2560,
                              "stk500v2",
                              {"write", "mine.eep"},
                              std::string(kMega) + "write" + kMegaReason + "written."},
        RefusedBootLoaderCase{"MegaWriteSaidToWriteEeprom",
                              TBootLoader::Mega2560,
                              "wiring",
                              {"write", "--boot-loader-writes-eeprom"},
                              std::string(kMega) + "write" + kMegaReason + "written."},
        RefusedBootLoaderCase{"MegaReadThroughWiring",
                              TBootLoader::Mega2560,
                              "wiring",
                              {"read"},
                              std::string(kMega) + "read" + kMegaReason + "read."},
        RefusedBootLoaderCase{"MegaReadThroughStk500v2",
                              TBootLoader::Mega2560,
                              "stk500v2",
                              {"read"},
                              std::string(kMega) + "read" + kMegaReason + "read."}),
    test::CaseName());

// All FF also fails the ordinary check of byte 0, which should be 01. The message must add the
// likelier explanation, an erased EEPROM. Standard error is compared whole, so nothing else may be
// said.
TEST_F(Board, ErasedEepromHoldsNoConfiguration) {
    BoardProcess::Eeprom erased{};
    erased.fill(0xFF);
    BoardProcess board(dir.Path(), erased);
    const auto read = Tool(Joined({"read"}, Connection(board.Port())));
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.err,
              "vardel-eep: the board's EEPROM: not a configuration image: byte 0 is FF, should "
              "be 01; all 8 bytes are FF, as an erased EEPROM reads: it holds no "
              "configuration.\n");
    EXPECT_EQ(board.Stop(), erased);
}

// A port where nothing answers: the tool says that it waits, then gives up by itself.
TEST_F(Board, SilentPortIsGivenUp) {
    // A pseudo-terminal plays the silent port: the tool opens the device end by its name, and
    // nobody reads or answers at the controller end.
    int controller = -1;
    int device = -1;
    ASSERT_EQ(::openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
    // Copied into a string at once, because ttyname returns a buffer of its own that a later call
    // may overwrite.
    const std::string port = ::ttyname(device); // NOLINT(concurrency-mt-unsafe): one thread
    // Both ends stay open until the tool has ended. Closing the controller end earlier would hang
    // up the line, and the tool would meet an error instead of silence.
    const auto result = Tool(Joined({"write"}, Connection(port)));
    ::close(device);
    ::close(controller);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(
        result.err.find("vardel-eep: waiting for the board on " + port + " (giving up after "),
        std::string::npos)
        << result.err;
    // The message repeats the programmer, the part and the baud rate in use, so that the user can
    // compare them with the board.
    EXPECT_NE(result.err.find("vardel-eep: the board on " + port + " does not answer (arduino on " +
                              port + ", part m328p, 57600 baud): check"),
              std::string::npos)
        << result.err;
    std::cout << "gave up after " << result.elapsed.count() << " ms\n";
}

// A programmer that avrdude keeps trying far longer on a silent port (stk500v2: some 450 s with
// Debian's avrdude 7.1): the tool's own limit ends it, in time.
TEST_F(Board, SilentPortIsGivenUpByTheToolsLimit) {
    // The two bounds together show what ended the run. Less than 18 seconds would mean that
    // something else failed first; 40 seconds or more would mean that the tool's own limit did not
    // work. The upper bound leaves room for a slow machine and is still far below avrdude's own
    // patience.
    constexpr std::chrono::seconds kLimit{18};
    constexpr std::chrono::seconds kWellBeforeAvrdudeGivesUp{40};
    int controller = -1;
    int device = -1;
    ASSERT_EQ(::openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
    const std::string port = ::ttyname(device); // NOLINT(concurrency-mt-unsafe): one thread
    const auto result =
        Tool({"write", "--programmer", "stk500v2", "--port", port, "--part", "m328p", "-q"});
    ::close(device);
    ::close(controller);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("vardel-eep: the board on " + port + " does not answer"),
              std::string::npos)
        << result.err;
    EXPECT_GE(result.elapsed, kLimit);
    EXPECT_LT(result.elapsed, kWellBeforeAvrdudeGivesUp);
    std::cout << "gave up after " << result.elapsed.count() << " ms\n";
}

// No board is started. The whole of standard error is compared, so the user sees this one sentence
// and nothing of avrdude's own words.
TEST_F(Board, MissingPort) {
    const auto result = Tool(Joined({"read"}, Connection("/dev/ttyVardelNone")));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vardel-eep: the port /dev/ttyVardelNone cannot be opened (No such file "
                          "or directory); check that the board is plugged in and that this is its "
                          "port.\n");
}

// Root may open any port, so the refusal can only be seen by a process with fewer rights, and only
// root can start one as another user. Without root the test is skipped, not failed.
TEST_F(Board, PortThatMayNotBeOpened) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the tool as a user without the port";
    }
    BoardProcess board(dir.Path(), test::PatternEeprom());
    // setpriv gives up user, group and all further groups before it starts the tool. Without
    // --clear-groups the tool could keep a group of the test's that is allowed to open the port.
    const auto result =
        Tool(Joined({"read"}, Connection(board.Port())),
             {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("may not be opened (permission denied): add yourself to the dialout "
                              "group"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

// VARDEL_AVRDUDE picks the avrdude to run, before the one beside the tool and the one on PATH.
TEST_F(Board, AvrdudeNamedInTheEnvironment) {
    // Setting the variable through env changes it for the tool alone, not for the tests that
    // follow. /dev/null is a port that exists, so the failure cannot be a missing one.
    const auto result = Tool(Joined({"read"}, Connection("/dev/null")),
                             {"/usr/bin/env", "VARDEL_AVRDUDE=/nonexistent/avrdude"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vardel-eep: /nonexistent/avrdude cannot be started: No such file or "
                          "directory.\n");
}

TEST_F(Board, AvrdudeNotInstalled) {
    // env is named by its full path, because the PATH it sets has no usable folder. The tool's
    // search for avrdude there must then come up empty.
    const auto result =
        Tool(Joined({"read"}, Connection("/dev/null")), {"/usr/bin/env", "PATH=/nonexistent"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("vardel-eep: avrdude, the programmer software that writes the "
                              "board, was not found beside this program ("),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("on Debian: sudo apt-get install avrdude"), std::string::npos);
}

// What a real boot loader cannot be made to do, a hand-written one does.
struct FaultCase {
    const char* name;
    // What the hand-written boot loader does wrong; everything else about the run is the same in
    // all cases.
    test::Stk500Target::TFault fault;
    std::string message;
    // Cases that give no text of their own get this one: after a fault, the tool must not claim
    // that the board holds the configuration.
    std::string notSaid = "vardel-eep: the board now holds"; // nor anything else after it
};

using TFault = test::Stk500Target::TFault;

class FaultyBoard : public Board, public testing::WithParamInterface<FaultCase> {};

// The boot loader listens on a local network port, which avrdude reaches through its "net:" form
// of a port name. No simulated board takes part.
TEST_P(FaultyBoard, IsAFailure) {
    test::Stk500Target target(GetParam().fault);
    const auto result = Tool(
        Joined({"write"}, {"--programmer", "arduino", "--port",
                           "net:127.0.0.1:" + std::to_string(target.Port()), "--part", "m328p"}));
    // Ends the conversation before the results are looked at, so a failed expectation cannot leave
    // the target waiting.
    target.Finish();
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(GetParam().notSaid), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// In IgnoresWrites, 0x80 is the configuration's last byte and 0xff what an unwritten EEPROM holds.
// ReadsBackAnotherConfiguration starts with 01 as a valid one does, but has 3200 in hexadecimal,
// 12800 steps, where 0190 was written: being readable is not enough. Address 100 lies outside the
// configuration, so the rest of the EEPROM must be compared as well. The two signature cases
// replace the default notSaid, since blaming the part would be the likely mistake there.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultyBoard,
    testing::Values(
        FaultCase{"IgnoresWrites", test::Stk500Target::TFault::IgnoresEepromWrites,
                  "vardel-eep: the board does not hold what was written: avrdude's verify found "
                  "other bytes (device 0xff != input 0x80 at addr 0x0007); the board on "
                  "net:127.0.0.1:"},
        FaultCase{"StopsAnsweringHalfWay", test::Stk500Target::TFault::StopsAnsweringAfterSignature,
                  "stopped answering; nothing was written to the board on net:127.0.0.1:"},
        // Verified, and yet the EEPROM read back after the write is not what was written.
        FaultCase{"ReadsBackAnotherFirstByte", TFault::ReadsBackAnotherByteAtZero,
                  "the board holds"},
        FaultCase{"ReadsBackAnotherConfiguration", TFault::ReadsBackAnotherConfiguration,
                  "the board holds 01 32 00 01 90 9B 9B 86 at addresses 0 to 7"},
        FaultCase{"ReadsBackAnotherByteBeyondTheConfiguration",
                  TFault::ReadsBackAnotherByteAtHundred, "changed EEPROM address"},
        // No chip, or bad wiring: a board that does not answer, not another part.
        FaultCase{"SignatureAllOnes", TFault::SignatureAllOnes, "does not answer",
                  "not the part asked for"},
        FaultCase{"SignatureAllZeros", TFault::SignatureAllZeros, "does not answer",
                  "not the part asked for"}),
    test::CaseName());

// Which boot loaders are written, known by the versions they tell: ATmegaBOOT and the ArduinoISP
// sketch write EEPROM; any other only when the user says that it does (Optiboot 8 can be built
// either way under the same version).
struct BootLoaderCase {
    const char* name;
    test::Stk500Target::TIdentity identity;
    std::string programmer;
    // Added after the write settings and before the connection; empty in the cases where the
    // version alone decides.
    std::vector<std::string> options;
    bool written;
};

class BootLoaderVersions : public Board, public testing::WithParamInterface<BootLoaderCase> {};

// The target has no fault, so the outcome depends only on the version it tells and on the options
// given.
TEST_P(BootLoaderVersions, DecideTheWrite) {
    test::Stk500Target target(TFault::None, GetParam().identity);
    const auto result =
        Tool(Joined(Joined({"write", "--x-mode", "1/16"}, GetParam().options),
                    {"--programmer", GetParam().programmer, "--port",
                     "net:127.0.0.1:" + std::to_string(target.Port()), "--part", "m328p"}));
    target.Finish();
    EXPECT_TRUE(result.ended);
    // The target's EEPROM starts out erased. A refused write must leave it all FF; an accepted one
    // replaces the first eight bytes only.
    std::array<std::uint8_t, test::Stk500Target::kEepromSize> expected{};
    expected.fill(0xFF);
    if (GetParam().written) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::array<std::uint8_t, 8> image{0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80};
        std::copy(image.begin(), image.end(), expected.begin());
    } else {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("--boot-loader-writes-eeprom"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Nothing was written."), std::string::npos) << result.err;
        // An unchanged EEPROM alone would not prove an early refusal, because a read changes
        // nothing either. The count of page commands must therefore be zero too.
        EXPECT_EQ(target.PageCommands(), 0U) << "a memory touched before the refusal";
    }
    EXPECT_EQ(target.Eeprom(), expected);
}

// The last two cases tell the same version and differ only in the option, which turns the refusal
// into a write.
INSTANTIATE_TEST_SUITE_P(
    Table, BootLoaderVersions,
    testing::Values(
        BootLoaderCase{"AtmegaBoot", test::Stk500Target::kAtmegaBoot, "arduino", {}, true},
        BootLoaderCase{"ArduinoIsp", test::Stk500Target::kArduinoIsp, "stk500v1", {}, true},
        BootLoaderCase{"OptibootEight", {3, 8, 0, true}, "arduino", {}, false},
        BootLoaderCase{"OptibootEightSaidToWriteEeprom",
                       {3, 8, 0, true},
                       "arduino",
                       {"--boot-loader-writes-eeprom"},
                       true}),
    test::CaseName());

// Success rests on avrdude's exit status and the read-back, and the board's answer on what every
// avrdude version says: a stand-in speaks 6.3's words or 8's around the real one.
struct AvrdudeWordsCase {
    const char* name;
    std::string words;
};

// Runs one ordinary write per set of words; the board and the bytes expected are the same for
// each.
class OtherAvrdude : public Board, public testing::WithParamInterface<AvrdudeWordsCase> {};

TEST_P(OtherAvrdude, WritesTheBoard) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written =
        Tool(Joined({"write", "--x-mode", "1/16", "--avrdude", VARDEL_AVRDUDE_IN_OTHER_WORDS},
                    Connection(board)),
             {"/usr/bin/env", "AVRDUDE_WORDS=" + GetParam().words,
              std::string("AVRDUDE_REAL=") + VARDEL_AVRDUDE});
    EXPECT_TRUE(written.ended);
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(board.Stop(),
              Written(test::PatternEeprom(), {0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80}));
    std::cout << "written through avrdude in " << GetParam().words << "'s words in "
              << written.elapsed.count() << " ms\n";
}

// The version is spelled out in the case's name because googletest allows no dot in a test name.
INSTANTIATE_TEST_SUITE_P(Table, OtherAvrdude,
                         testing::Values(AvrdudeWordsCase{"SixThree", "6.3"},
                                         AvrdudeWordsCase{"Eight", "8"}),
                         test::CaseName());

// On a terminal, avrdude's progress is shown; -q quiets it.
TEST_F(Board, ProgressOnATerminal) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    // script takes the command as one string and hands it to a shell. The words are joined without
    // quoting, so none of them may hold a blank or a character special to the shell.
    std::string command = std::string(VARDEL_EEP) + " write";
    for (const auto& word : Connection(board.Port())) {
        command += " " + word;
    }
    // script gives the command a terminal and passes on its exit code because of --return.
    // Standard output goes to /dev/null, so the progress found here was written to standard error.
    const auto shown = test::RunProgram({"/usr/bin/script", "--quiet", "--return", "--command",
                                         command + " >/dev/null", "/dev/null"});
    EXPECT_EQ(shown.exitCode, 0) << shown.out;
    EXPECT_NE(shown.out.find("Writing | ##################################################"),
              std::string::npos)
        << shown.out;
    // The same board is written a second time, with only -q added, so the missing progress bar is
    // due to that option. The exit code is checked as well, because a run that failed early would
    // show no bar either.
    const auto quiet = test::RunProgram({"/usr/bin/script", "--quiet", "--return", "--command",
                                         command + " -q >/dev/null", "/dev/null"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("Writing |"), std::string::npos) << quiet.out;
}

} // namespace
} // namespace vardel
