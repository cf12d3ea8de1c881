// What the tools hand to avrdude and what they make of its messages, on the texts avrdude 7.1
// really writes.
#include "BoardFixtures.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeOutput.h"
#include "board/BoardError.h"
#include "board/ChipSignature.h"
#include "board/ReadBack.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vardel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr TConfigImage kImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};

TEST(AvrdudeArguments, AWriteIsOneSessionWithoutEraseFromTheImageFile) {
    EXPECT_EQ(AvrdudeSessionArguments(test::Arduino(), true, "/tmp/x/image.hex"),
              (std::vector<std::string>{"-c", "arduino", "-p", "m328p", "-P", "/dev/ttyUSB0", "-b",
                                        "57600", "-x", "attempts=2", "-v", "-t", "-D", "-U",
                                        "eeprom:w:/tmp/x/image.hex:i", "-U", "eeprom:r:-:i"}));
}

TEST(AvrdudeArguments, AReadIsTheTerminalAlone) {
    EXPECT_EQ(
        AvrdudeSessionArguments(test::Usbasp(), false, "/tmp/x/image.hex"),
        (std::vector<std::string>{"-c", "usbasp", "-p", "m328p", "-P", "usb", "-v", "-t", "-D"}));
}

// The ask of the chip's signature names no memory and no erase, and is in avrdude's no-write mode;
// only a programmer that takes -x attempts gets it.
TEST(AvrdudeArguments, TheSignatureIsAskedOnceWithNothingWritten) {
    EXPECT_EQ(
        AvrdudeSignatureArguments(test::Resolved("avrisp", "stk500", false, "/dev/ttyACM0", 19200)),
        (std::vector<std::string>{"-c", "avrisp", "-p", "m328p", "-P", "/dev/ttyACM0", "-b",
                                  "19200", "-x", "attempts=1", "-n"}));
    EXPECT_EQ(AvrdudeSignatureArguments(test::Usbasp()),
              (std::vector<std::string>{"-c", "usbasp", "-p", "m328p", "-P", "usb", "-n"}));
}

// By the protocol avrdude resolved, whatever the user called it.
TEST(AvrdudeArguments, OnlyTheStk500Version1ProtocolsGetFewerAttempts) {
    const auto attempts = [](const TResolvedConnection& connection) {
        const auto arguments = AvrdudeSessionArguments(connection, false, "");
        return std::find(arguments.begin(), arguments.end(), "attempts=2") != arguments.end();
    };
    EXPECT_TRUE(attempts(test::Resolved("uno", "arduino", true, "COM5")));
    EXPECT_TRUE(attempts(test::Resolved("avrisp", "stk500", false, "COM5")));
    EXPECT_FALSE(attempts(test::Resolved("stk500", "stk500generic", false, "COM5")));
    EXPECT_FALSE(attempts(test::Resolved("wiring", "wiring", true, "COM5")));
    EXPECT_FALSE(attempts(test::Usbasp()));
}

// ---- The chip's signature, asked read-only

struct ChipAnswerCase {
    const char* name;
    std::string messages; // avrdude 7.1's, for the signature's ask
    std::optional<int> exitCode;
    TChipPresence presence;
    std::string message; // how it begins; empty: none
};

class ChipAnswer : public testing::TestWithParam<ChipAnswerCase> {};

TEST_P(ChipAnswer, TellsWhetherTheChipIsThePartsOrNone) {
    const ChipAnswerCase& row = GetParam();
    const TChipAnswer answer = ChipAnswerOf(test::Usbasp(), row.messages, row.exitCode);
    EXPECT_EQ(answer.Presence, row.presence);
    EXPECT_EQ(
        answer.Message.substr(0, row.message.empty() ? std::string::npos : row.message.size()),
        row.message);
}

constexpr auto kReady = "avrdude: AVR device initialized and ready to accept instructions\n";
constexpr auto kNoSignature = "avrdude error: Yikes!  Invalid device signature.\n"
                              "avrdude error: expected signature for ATmega328P is 1E 95 0F\n"
                              "        Double check connections and try again, or use -F to "
                              "override\n        this check.\n\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ChipAnswer,
    testing::Values(
        ChipAnswerCase{"ThePartsOwn",
                       std::string(kReady) +
                           "avrdude: device signature = 0x1e950f (probably m328p)\n\n"
                           "avrdude done.  Thank you.\n\n",
                       0, TChipPresence::Part, ""},
        ChipAnswerCase{"AllFfAsWithNoChip",
                       std::string(kReady) +
                           "avrdude: device signature = 0xffffff (retrying)\n"
                           "avrdude: device signature = 0xffffff (retrying)\n"
                           "avrdude: device signature = 0xffffff (probably .xmega)\n" +
                           kNoSignature,
                       1, TChipPresence::None, ""},
        ChipAnswerCase{"AllZero",
                       std::string(kReady) +
                           "avrdude: device signature = 0x000000 (retrying)\n"
                           "avrdude: device signature = 0x000000 (retrying)\n"
                           "avrdude: device signature = 0x000000\n" +
                           kNoSignature,
                       1, TChipPresence::None, ""},
        // The programmer answers; the chip does not take its first command.
        ChipAnswerCase{"ChipSilentBehindTheProgrammer",
                       "avrdude error: program enable: target does not answer (0x01)\n"
                       "avrdude error: initialization failed, rc=-1\n"
                       "        - double check the connections and try again\n"
                       "        - use -B to set lower ISP clock frequency, e.g. -B 125kHz\n"
                       "        - use -F to override this check\n\n",
                       1, TChipPresence::None, ""},
        ChipAnswerCase{"AnotherChip",
                       std::string(kReady) +
                           "avrdude: device signature = 0x1e9406 (probably m168)\n"
                           "avrdude error: expected signature for ATmega328P is 1E 95 0F\n"
                           "        double check chip or use -F to override this check\n",
                       1, TChipPresence::OtherChip,
                       "the chip on the programmer answers with the signature 1E 94 06, not the "
                       "ATmega328P's 1E 95 0F"},
        // Nothing is known of the chip while the programmer is away.
        ChipAnswerCase{"ProgrammerNotFound",
                       "avrdude error: cannot find USB device with vid=0x16c0 pid=0x5dc "
                       "vendor='www.fischl.de' product='USBasp'\n"
                       "avrdude error: unable to open programmer usbasp on port usb\n",
                       1, TChipPresence::NoProgrammer,
                       "avrdude finds no USBasp (programmer usbasp, USB id 16C0:05DC)"},
        ChipAnswerCase{"EndedBeforeAnyAnswer", "", std::nullopt, TChipPresence::NoProgrammer,
                       "the board on usb does not answer (usbasp on usb, part m328p)"}),
    test::CaseName());

struct ConnectionCase {
    const char* name;
    TBoardConnection connection;
    std::string message; // empty: accepted
};

class Connection : public testing::TestWithParam<ConnectionCase> {};

TEST_P(Connection, IsCheckedBeforeAvrdudeSeesIt) {
    std::string message;
    try {
        CheckConnection(GetParam().connection);
    } catch (const EBoardSettingError& error) {
        message = error.Message();
    }
    EXPECT_EQ(message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Connection,
    testing::Values(
        ConnectionCase{"Arduino", test::Arduino().Connection, ""},
        ConnectionCase{"WindowsPort", {"stk500v2", "COM5", "m2560", std::nullopt}, ""},
        ConnectionCase{"ProgrammerLikeAnOption",
                       {"-C/etc/evil.conf", "COM5", "m328p", std::nullopt},
                       "the programmer \"-C/etc/evil.conf\" begins with \"-\", which avrdude "
                       "would take for an option"},
        ConnectionCase{"PortLikeAnOption",
                       {"arduino", "-Uflash:w:x", "m328p", std::nullopt},
                       "the port \"-Uflash:w:x\" begins with \"-\", which avrdude would take for "
                       "an option"},
        ConnectionCase{"NoPart", {"arduino", "COM5", "", std::nullopt}, "no part given"},
        ConnectionCase{"ZeroBaud",
                       {"arduino", "COM5", "m328p", 0},
                       "the baud rate 0 is not a positive number"}),
    test::CaseName());

struct BaudCase {
    const char* name;
    std::string text;
    std::optional<std::int32_t> meant; // none: refused, unless the text holds no digit at all
};

class BaudRateText : public testing::TestWithParam<BaudCase> {};

TEST_P(BaudRateText, MeansAPositiveWholeNumberOrNone) {
    const auto& [name, text, meant] = GetParam();
    if (meant || text.find_first_not_of(' ') == std::string::npos) {
        EXPECT_EQ(BaudRateFromText(text), meant);
        return;
    }
    try {
        (void)BaudRateFromText(text);
        ADD_FAILURE() << text << " was taken";
    } catch (const EBoardSettingError& error) {
        EXPECT_EQ(error.Message(), "the baud rate \"" + text + "\" is not a positive number");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BaudRateText,
    testing::Values(BaudCase{"Empty", "", std::nullopt}, BaudCase{"Blanks", "  ", std::nullopt},
                    BaudCase{"Usual", "57600", 57600}, BaudCase{"Optiboot", "115200", 115200},
                    BaudCase{"One", "1", 1}, BaudCase{"BlanksAround", " 9600 ", 9600},
                    BaudCase{"Zero", "0", std::nullopt},
                    BaudCase{"Negative", "-9600", std::nullopt},
                    BaudCase{"Plus", "+9600", std::nullopt}, BaudCase{"Word", "fast", std::nullopt},
                    BaudCase{"Hex", "$E100", std::nullopt},
                    BaudCase{"TooLarge", "2147483648", std::nullopt},
                    BaudCase{"Inner", "96 00", std::nullopt}),
    test::CaseName());

// avrdude's standard error for a write that went well, as it writes it into a pipe.
constexpr auto kWriteLog =
    "\navrdude: AVR device initialized and ready to accept instructions\n"
    "avrdude: device signature = 0x1e950f (probably m328p)\n"
    "avrdude: reading eeprom memory ...\n\nReading | "
    "################################################## | 100% 0.94s\n\n"
    "avrdude: writing output file <stdout>\n"
    "avrdude: writing 8 bytes eeprom ...\n\nWriting | "
    "################################################## | 100% 0.00s\n\n"
    "avrdude: 8 bytes of eeprom written\navrdude: verifying eeprom memory against 0x01\n\n"
    "Reading | ################################################## | 100% 0.00s\n\n"
    "avrdude: 8 bytes of eeprom verified\navrdude: reading eeprom memory ...\n\nReading | "
    "################################################## | 100% 0.46s\n\n"
    "avrdude done.  Thank you.\n";

TEST(AvrdudeOutput, ProgressFollowsTheBarsHoweverThePiecesAreCut) {
    const std::string log = kWriteLog;
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{7}, log.size()}) {
        TAvrdudeOutput output(kWriteProgressBars);
        std::vector<double> seen;
        for (std::size_t at = 0; at < log.size(); at += cut) {
            output.Add(std::string_view(log).substr(at, cut), milliseconds(at));
            seen.push_back(output.Progress());
        }
        EXPECT_DOUBLE_EQ(output.Progress(), 1.0) << "cut every " << cut;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
    TAvrdudeOutput output(kWriteProgressBars);
    output.Add(std::string(kWriteLog).substr(0, std::string(kWriteLog).find(" | 100%")),
               milliseconds(0));
    EXPECT_DOUBLE_EQ(output.Progress(), 1.0 / 4);
}

TEST(AvrdudeOutput, IsOverdueWhenTheBoardDoesNotAnswerOrTheRunStandsStill) {
    TAvrdudeOutput output(kReadProgressBars);
    output.Add("avrdude warning: attempt 1 of 2: not in sync: resp=0x00\n", seconds(5));
    EXPECT_FALSE(output.Overdue(kAnswerTimeout - milliseconds(1)));
    EXPECT_TRUE(output.Overdue(kAnswerTimeout));

    output.Add("avrdude: device signature = 0x1e950f (probably m328p)\nReading | ##", seconds(6));
    output.Add("#", seconds(12));
    EXPECT_FALSE(output.Overdue(seconds(12) + kStallTimeout - milliseconds(1)));
    EXPECT_TRUE(output.Overdue(seconds(12) + kStallTimeout));

    // Complaints, however many, are no progress.
    TAvrdudeOutput complaining(kReadProgressBars);
    complaining.Add("avrdude: device signature = 0x1e950f (probably m328p)\n", seconds(6));
    for (int at = 7; at < 21; at += 5) {
        complaining.Add("avrdude error: programmer is not responding\n", seconds(at));
    }
    EXPECT_TRUE(complaining.Overdue(seconds(6) + kStallTimeout));
}

// Each avrdude version says in its own words that the board has answered.
struct AnswerCase {
    const char* name;
    std::string log;
};

class AvrdudeAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(AvrdudeAnswer, IsSeenInEveryVersionsWords) {
    TAvrdudeOutput output(kWriteProgressBars);
    output.Add("avrdude: setting number of retry attempts to 2\n", seconds(1));
    EXPECT_FALSE(output.BoardAnswered());
    output.Add(GetParam().log, seconds(2));
    EXPECT_TRUE(output.BoardAnswered());
    // The answer counts as progress: the stall is counted from it.
    EXPECT_FALSE(output.Overdue(seconds(2) + kStallTimeout - milliseconds(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AvrdudeAnswer,
    testing::Values(
        AnswerCase{"Version7Signature", "avrdude: device signature = 0x1e950f (probably m328p)\n"},
        AnswerCase{"Version6Signature", "avrdude: Device signature = 0x1e950f (probably m328p)\n"},
        AnswerCase{"Version8Ready",
                   "avrdude: AVR device initialized and ready to accept instructions\n"},
        AnswerCase{"AProgressMark", "Reading | #"},
        AnswerCase{"TheProgrammersVersion", "         Firmware Version: 4.4\n"}),
    test::CaseName());

struct FailureCase {
    const char* name;
    std::string log; // avrdude's standard error
    std::optional<int> exitCode;
    std::string message;
    TResolvedConnection connection = test::Arduino();
    THost host = THost::Linux;
};

class AvrdudeFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(AvrdudeFailure, IsSaidInTheUsersTerms) {
    TAvrdudeOutput output(kWriteProgressBars, GetParam().host);
    output.Add(GetParam().log, milliseconds(0));
    EXPECT_EQ(output.FailureMessage(GetParam().connection, GetParam().exitCode),
              GetParam().message);
}

constexpr auto kNoAnswer =
    "the board on /dev/ttyUSB0 does not answer (arduino on /dev/ttyUSB0, part m328p, 57600 baud): "
    "check that it is plugged in and powered, and the port, the programmer and the baud rate "
    "(boards with Optiboot, the Uno's boot loader, answer at 115200 baud)";

INSTANTIATE_TEST_SUITE_P(
    Table, AvrdudeFailure,
    testing::Values(
        FailureCase{"NotInSync",
                    "avrdude OS error: ioctl(\"TIOCMGET\"): Inappropriate ioctl for device\n"
                    "avrdude error: programmer is not responding\n"
                    "avrdude warning: attempt 2 of 2: not in sync: resp=0x00\n"
                    "avrdude error: unable to open programmer arduino on port /dev/pts/1\n",
                    1, kNoAnswer},
        FailureCase{"EndedBeforeAnAnswer", "", std::nullopt, kNoAnswer},
        // An Arduino's boot loader answers at one of two rates: the other one is named.
        FailureCase{"SilentAt115200", "", std::nullopt,
                    "the board on COM5 does not answer (arduino on COM5, part m328p, 115200 "
                    "baud): check that it is plugged in and powered, and the port, the programmer "
                    "and the baud rate (older boot loaders answer at 57600 baud)",
                    test::Resolved("arduino", "arduino", true, "COM5", 115200)},
        FailureCase{"SilentAtItsOwnRate", "", std::nullopt,
                    "the board on COM5 does not answer (arduino on COM5, part m328p): check that "
                    "it is plugged in and powered, and the port, the programmer and the baud rate "
                    "(an Arduino's boot loader answers at 57600 baud, or at 115200 for Optiboot)",
                    test::Resolved("arduino", "arduino", true, "COM5")},
        FailureCase{"SilentIspProgrammer", "", std::nullopt,
                    "the board on COM5 does not answer (stk500v2 on COM5, part m328p): check that "
                    "it is plugged in and powered, and the port, the programmer and the baud rate",
                    test::Resolved("stk500v2", "stk500v2", false, "COM5")},
        FailureCase{"EndedAfterTheAnswer",
                    "avrdude: device signature = 0x1e950f (probably m328p)\n", std::nullopt,
                    "the board on /dev/ttyUSB0 stopped answering"},
        FailureCase{"AnotherChip",
                    "avrdude: device signature = 0x1e950f (probably m328p)\n"
                    "avrdude error: expected signature for ATmega168 is 1E 94 06\n"
                    "        double check chip or use -F to override this check\n",
                    1,
                    "the chip on the board is not the part asked for (--part m328p, an "
                    "ATmega168): it answers with the signature 0x1e950f (probably m328p)"},
        FailureCase{"NoSuchPort",
                    "avrdude OS error: cannot open port /dev/ttyUSB0: No such file or directory\n"
                    "avrdude error: unable to open programmer arduino on port /dev/ttyUSB0\n",
                    1,
                    "the port /dev/ttyUSB0 cannot be opened (No such file or directory); check "
                    "that the board is plugged in and that this is its port"},
        FailureCase{"NoChipBehindTheProgrammer",
                    "avrdude: device signature = 0xffffff (retrying)\n"
                    "avrdude: device signature = 0xffffff (probably .xmega)\n"
                    "avrdude error: Yikes!  Invalid device signature.\n"
                    "avrdude error: expected signature for ATmega328P is 1E 95 0F\n",
                    1,
                    "the chip on the board does not answer (arduino on /dev/ttyUSB0, part m328p, "
                    "57600 baud): the programmer reads the signature 0xffffff, as with no chip at "
                    "all. Check the wiring between the programmer and the chip (MOSI, MISO, SCK, "
                    "RESET and GND), that the board is powered, and the part"},
        FailureCase{"UsbAdapterNotAllowed",
                    "avrdude OS error: cannot open port /dev/ttyUSB0: Permission denied\n", 1,
                    "the port /dev/ttyUSB0 may not be opened (permission denied). At the local "
                    "desktop, avrdude's udev rules give you USB serial adapters: if avrdude was "
                    "installed after the adapter was plugged in, plug it in again. In a remote "
                    "session, add yourself to the dialout group (sudo adduser $USER dialout) and "
                    "log in again"},
        FailureCase{"BuiltInPortNotAllowed",
                    "avrdude OS error: cannot open port /dev/ttyS0: Permission denied\n", 1,
                    "the port /dev/ttyS0 may not be opened (permission denied): add yourself to "
                    "the dialout group (sudo adduser $USER dialout) and log in again",
                    test::Resolved("arduino", "arduino", true, "/dev/ttyS0", 57600)},
        FailureCase{"PortInUseOnWindows",
                    "avrdude OS error: cannot open port \\\\.\\COM5: Access is denied.\n", 1,
                    "the port COM5 is in use by another program: close the program that holds it "
                    "(a serial monitor, another programmer's software or a second vardel-eep) and "
                    "try again",
                    test::Resolved("arduino", "arduino", true, "COM5", 57600), THost::Windows},
        // avrdude.exe's own words under Wine for a port another program has locked.
        FailureCase{"PortLockedOnWindows",
                    "avrdude error: cannot open port \\\\.\\COM7: Lock violation.\r\r\n\r\n"
                    "avrdude error: unable to open programmer arduino on port COM7\r\n",
                    1,
                    "the port COM7 is in use by another program: close the program that holds it "
                    "(a serial monitor, another programmer's software or a second vardel-eep) and "
                    "try again",
                    test::Resolved("arduino", "arduino", true, "COM7", 57600), THost::Windows},
        FailureCase{"PortInUseOnLinux",
                    "avrdude OS error: cannot open port /dev/ttyUSB0: Device or resource busy\n", 1,
                    "the port /dev/ttyUSB0 is in use by another program: close the program that "
                    "holds it (a serial monitor, another programmer's software or a second "
                    "vardel-eep) and try again"},
        FailureCase{
            "VerboseErrorWords",
            "avrdude ser_set_dtr_rts() OS error: ioctl(\"TIOCMGET\"): Inappropriate ioctl\n"
            "avrdude stk500_paged_load() error: invalid response 0x12\n"
            "avrdude ser_set_dtr_rts() OS error: ioctl(\"TIOCMGET\"): Inappropriate ioctl\n",
            1,
            "avrdude failed with exit code 1: avrdude stk500_paged_load() error: invalid "
            "response 0x12"},
        FailureCase{"UnknownProgrammer", "\navrdude error: cannot find programmer id arduino\n", 1,
                    "avrdude knows no programmer \"arduino\" (avrdude -c '?' lists them)"},
        FailureCase{"UnknownPart",
                    "\navrdude error: AVR part m328p not found\n\nValid parts are:\n", 1,
                    "avrdude knows no part \"m328p\" (avrdude -p '?' lists them)"},
        FailureCase{"VerifyMismatch",
                    "avrdude warning: verification mismatch\n"
                    "        device 0xff != input 0x01 at addr 0x0000 (error)\n"
                    "avrdude error: verification mismatch\n",
                    1,
                    "the board does not hold what was written: avrdude's verify found other "
                    "bytes (device 0xff != input 0x01 at addr 0x0000)"},
        FailureCase{"AnythingElse",
                    "avrdude OS error: ioctl(\"TIOCMGET\"): Inappropriate ioctl for device\n"
                    "avrdude error: unable to read all of eeprom memory, rc=-2\n",
                    1,
                    "avrdude failed with exit code 1: avrdude error: unable to read all of eeprom "
                    "memory, rc=-2"}),
    test::CaseName());

// A whole EEPROM of 16 bytes, as a firmware left it.
TEepromBytes Pattern() {
    TEepromBytes bytes(16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(3 + 7 * i);
    }
    return bytes;
}

// The pattern with the image written over its first 8 bytes, and `changes` made after it.
TEepromBytes Written(const std::vector<std::pair<std::size_t, std::uint8_t>>& changes = {}) {
    TEepromBytes bytes = Pattern();
    std::copy(kImage.begin(), kImage.end(), bytes.begin());
    for (const auto& [address, byte] : changes) {
        bytes[address] = byte;
    }
    return bytes;
}

struct WrittenCase {
    const char* name;
    TEepromBytes after;
    std::string message; // "": the write holds
};

class WrittenEeprom : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenEeprom, HoldsTheImageAndNothingElseChanged) {
    std::string message;
    try {
        CheckWrittenEeprom(Pattern(), GetParam().after, kImage, "restore it so");
    } catch (const EBoardError& error) {
        message = error.Message();
    }
    EXPECT_EQ(message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrittenEeprom,
    testing::Values(
        WrittenCase{"Written", Written(), ""},
        WrittenCase{"ImageNotHeld", Written({{7, 0x81}}),
                    "the board holds 01 01 90 01 90 9B 9B 81 at addresses 0 to 7 after the write, "
                    "not the 01 01 90 01 90 9B 9B 80 written"},
        // What the board holds instead need not be a configuration.
        WrittenCase{"NoConfigurationHeld", Written({{0, 0x5B}}),
                    "the board holds 5B 01 90 01 90 9B 9B 80 at addresses 0 to 7 after the write, "
                    "not the 01 01 90 01 90 9B 9B 80 written"},
        WrittenCase{"OneMoreByteChanged", Written({{8, 0xFF}}),
                    "the write changed EEPROM address 8 as well, which it must leave as they "
                    "were: the board holds other bytes there than before the write; restore it "
                    "so"},
        WrittenCase{"RunsOfBytesChanged",
                    Written({{8, 0xFF}, {9, 0xFF}, {12, 0xFF}, {13, 0xFF}, {14, 0xFF}, {15, 0}}),
                    "the write changed EEPROM addresses 8 to 9 and 12 to 15 as well, which it "
                    "must leave as they were: the board holds other bytes there than before the "
                    "write; restore it so"},
        WrittenCase{"ReadBackShort", TEepromBytes(kImage.begin(), kImage.end()),
                    "the write changed EEPROM addresses 8 to 15 as well, which it must leave as "
                    "they were: the board holds other bytes there than before the write; restore "
                    "it so"}),
    test::CaseName());

// A restore of the whole EEPROM is checked at every address.
TEST(WrittenEeprom, AWholeRestoreIsCheckedEverywhere) {
    const TEepromBytes backup = Pattern();
    TEepromBytes after = backup;
    EXPECT_NO_THROW(CheckWrittenEeprom(Written(), after, backup, ""));
    after[13] = 0;
    try {
        CheckWrittenEeprom(Written(), after, backup, "");
        FAIL() << "accepted";
    } catch (const EBoardError& error) {
        EXPECT_EQ(error.Message(), "the board holds other bytes than were written at EEPROM "
                                   "address 13 (at 13: 00, not 5E)");
    }
}

TEST(ReadBack, AnErasedEepromHoldsNoConfiguration) {
    EXPECT_THROW(BoardImage(TEepromBytes(16, 0xFF)), EBoardError);
    EXPECT_EQ(BoardImage(Written()), kImage);
}

TEST(ReadBack, TheWholeEepromIsReadBackOrRefused) {
    EXPECT_EQ(EepromFromHex(":0800000001019001909B9B801F\n:00000001FF\n", 8),
              TEepromBytes(kImage.begin(), kImage.end()));
    try {
        (void)EepromFromHex(":0800000001019001909B9B801F\n:00000001FF\n", 16);
        FAIL() << "accepted";
    } catch (const EBoardError& error) {
        EXPECT_EQ(error.Message(), "the board's EEPROM, as read back, has no byte at address 8");
    }
    EXPECT_THROW((void)EepromFromHex("", 8), EBoardError);
}

} // namespace
} // namespace vardel
