// vardel-eep write and read against a real boot loader in a simulated board, through Debian's
// avrdude: what the board holds afterwards, byte for byte, and every way a write or read fails.
#include "BoardProcess.h"
#include "ProgramRun.h"
#include "Stk500Target.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vardel {
namespace {

using test::BoardProcess;
using test::ProgramResult;

constexpr auto kInitialShown = "driver:      \"bipolar    [L298]\" (code 0)\n"
                               "homing:      \"simultaneous\" (code 0)\n"
                               "resolution:  \"16 bit\" (code 1)\n"
                               "X-Axis:      400 steps, acceleration 100\n"
                               "Y-Axis:      400 steps, acceleration 100\n"
                               "bytes:       01019001909B9B80\n";

std::vector<std::string> Connection(const std::string& port, const std::string& part = "m328p") {
    return {"--programmer", "arduino", "--port", port, "--part", part, "--baud", "57600"};
}

ProgramResult Tool(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& before = {}) {
    std::vector<std::string> argv(before);
    argv.emplace_back(VARDEL_EEP);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::RunProgram(argv);
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The EEPROM after a write of `image`: the image at 0 to 7, the rest as it was.
BoardProcess::Eeprom Written(BoardProcess::Eeprom eeprom, const std::vector<std::uint8_t>& image) {
    std::copy(image.begin(), image.end(), eeprom.begin());
    return eeprom;
}

class Board : public testing::Test {
protected:
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.Path()};
};

TEST_F(Board, WriteFromSettingsChangesAddressesZeroToSevenOnly) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written = Tool(Joined({"write", "--x-mode", "1/16"}, Connection(board.Port())));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "driver:      \"bipolar    [L298]\" (code 0)\n"
                           "homing:      \"simultaneous\" (code 0)\n"
                           "resolution:  \"16 bit\" (code 1)\n"
                           "X-Axis:      3200 steps, acceleration 100\n"
                           "Y-Axis:      400 steps, acceleration 100\n"
                           "bytes:       010C8001909B9B80\n");
    const auto read = Tool(Joined({"read", "--json"}, Connection(board.Port())));
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find(R"("x":{"steps":3200,"acceleration":100})"), std::string::npos);
    EXPECT_NE(read.out.find(R"("bytes":"010C8001909B9B80")"), std::string::npos) << read.out;
    EXPECT_EQ(board.Stop(),
              Written(test::PatternEeprom(), {0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80}));
}

TEST_F(Board, WriteFromAFileOfTheUser) {
    ASSERT_EQ(Tool({"make", "--homing", "y", "-o", "mine.eep"}).exitCode, 0);
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written = Tool(Joined({"write", "mine.eep"}, Connection(board.Port())));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_NE(written.out.find("homing:      \"Y axis first\" (code 2)\n"), std::string::npos);
    EXPECT_EQ(board.Stop(),
              Written(test::PatternEeprom(), {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x88}));
}

TEST_F(Board, ReadShowsWhatTheBoardHolds) {
    BoardProcess board(dir.Path(), Written(test::PatternEeprom(),
                                           {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80}));
    const auto read = Tool(Joined({"read"}, Connection(board.Port())));
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, kInitialShown);
}

// Failures on a working board: each says why, ends with 1 (2 for a usage error), and leaves the
// EEPROM as it was.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments; // PORT stands for the board's port
    int exitCode;
    std::string message; // a part of standard error
};

class BoardRefuses : public Board, public testing::WithParamInterface<RefusalCase> {};

TEST_P(BoardRefuses, AndLeavesTheEepromAsItWas) {
    test::WriteFile(dir.Path() / "bad.eep", ":0800000001019001909B9B801E\r\n:00000001FF\r\n");
    BoardProcess board(dir.Path(), test::PatternEeprom());
    std::vector<std::string> arguments = GetParam().arguments;
    std::replace(arguments.begin(), arguments.end(), std::string("PORT"), board.Port());
    const auto result = Tool(arguments);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardRefuses,
    testing::Values(
        RefusalCase{"AnotherPart", Joined({"write"}, Connection("PORT", "m168")), 1,
                    "vardel-eep: the chip on the board is not the part asked for (--part m168, an "
                    "ATmega168): it answers with the signature 0x1e950f (probably m328p)\n"},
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

TEST_F(Board, ErasedEepromHoldsNoConfiguration) {
    BoardProcess::Eeprom erased{};
    erased.fill(0xFF);
    BoardProcess board(dir.Path(), erased);
    const auto read = Tool(Joined({"read"}, Connection(board.Port())));
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.err,
              "vardel-eep: the board's EEPROM, as read back: not a configuration image: "
              "byte 0 is FF, should be 01; all 8 bytes are FF, as an erased EEPROM reads: "
              "it holds no configuration.\n");
}

// A port where nothing answers: the tool says that it waits, then gives up by itself.
TEST_F(Board, SilentPortIsGivenUp) {
    int controller = -1;
    int device = -1;
    ASSERT_EQ(::openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
    const std::string port = ::ttyname(device); // NOLINT(concurrency-mt-unsafe): one thread
    const auto result = Tool(Joined({"write"}, Connection(port)));
    ::close(device);
    ::close(controller);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(
        result.err.find("vardel-eep: waiting for the board on " + port + " (giving up after "),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("vardel-eep: the board on " + port + " does not answer (arduino on " +
                              port + ", part m328p, 57600 baud): check"),
              std::string::npos)
        << result.err;
    std::cout << "gave up after " << result.elapsed.count() << " ms\n";
}

TEST_F(Board, MissingPort) {
    const auto result = Tool(Joined({"read"}, Connection("/dev/ttyVardelNone")));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vardel-eep: the port /dev/ttyVardelNone cannot be opened (No such file "
                          "or directory); check that the board is plugged in and that this is its "
                          "port.\n");
}

TEST_F(Board, PortThatMayNotBeOpened) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the tool as a user without the port";
    }
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto result =
        Tool(Joined({"read"}, Connection(board.Port())),
             {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("may not be opened (permission denied); on Linux, add yourself to "
                              "the dialout group"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

// VARDEL_AVRDUDE picks the avrdude to run, before the one beside the tool and the one on PATH.
TEST_F(Board, AvrdudeNamedInTheEnvironment) {
    const auto result = Tool(Joined({"read"}, Connection("/dev/null")),
                             {"/usr/bin/env", "VARDEL_AVRDUDE=/nonexistent/avrdude"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vardel-eep: /nonexistent/avrdude cannot be started: No such file or "
                          "directory.\n");
}

TEST_F(Board, AvrdudeNotInstalled) {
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
    test::Stk500Target::TFault fault;
    std::string message;
};

class FaultyBoard : public Board, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyBoard, IsAFailure) {
    test::Stk500Target target(GetParam().fault);
    const auto result = Tool(
        Joined({"write"}, {"--programmer", "arduino", "--port",
                           "net:127.0.0.1:" + std::to_string(target.Port()), "--part", "m328p"}));
    target.Finish();
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultyBoard,
    testing::Values(
        FaultCase{"IgnoresWrites", test::Stk500Target::TFault::IgnoresEepromWrites,
                  "vardel-eep: the board does not hold what was written: avrdude's verify found "
                  "other bytes (device 0xff != input 0x01 at addr 0x0000)\n"},
        FaultCase{"StopsAnsweringHalfWay", test::Stk500Target::TFault::StopsAnsweringAfterSignature,
                  "stopped answering half-way; its EEPROM may hold part of a write"}),
    test::CaseName());

// On a terminal, avrdude's progress is shown; -q quiets it.
TEST_F(Board, ProgressOnATerminal) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    std::string command = std::string(VARDEL_EEP) + " write";
    for (const auto& word : Connection(board.Port())) {
        command += " " + word;
    }
    const auto shown = test::RunProgram({"/usr/bin/script", "--quiet", "--return", "--command",
                                         command + " >/dev/null", "/dev/null"});
    EXPECT_EQ(shown.exitCode, 0) << shown.out;
    EXPECT_NE(shown.out.find("Writing | ##################################################"),
              std::string::npos)
        << shown.out;
    const auto quiet = test::RunProgram({"/usr/bin/script", "--quiet", "--return", "--command",
                                         command + " -q >/dev/null", "/dev/null"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("Writing |"), std::string::npos) << quiet.out;
}

} // namespace
} // namespace vardel
