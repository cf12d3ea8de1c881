// Which programmers are asked who answers, what each answer decides, and the words avrdude 7.1
// answers in.
#include "board/BootLoader.h"

#include "BoardFixtures.h"
#include "board/BoardError.h"
#include "board/ProgrammerAnswer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

using test::Arduino;
using test::Resolved;

struct BootLoaderCase {
    const char* name;
    std::string messages; // what avrdude -v said
    TBoardAccess access;
    bool vouched;
    std::string verdict; // "": the access goes on
    TResolvedConnection connection = Arduino();
    TFrontEnd frontEnd = TFrontEnd::CommandLine;
};

class BootLoader : public testing::TestWithParam<BootLoaderCase> {};

TEST_P(BootLoader, DecidesWhetherTheEepromIsReached) {
    const BootLoaderCase& row = GetParam();
    const auto refusal = BootLoaderRefusal(ProgrammerAnswerIn(row.messages), row.connection,
                                           row.access, {row.vouched, row.frontEnd, std::nullopt});
    EXPECT_EQ(refusal ? refusal->Message : "", row.verdict);
}

constexpr auto kIspAdvice =
    " the EEPROM through an ISP programmer (--programmer usbasp, or a second Arduino as ISP with "
    "--programmer stk500v1 --baud 19200), or put a boot loader on the board that reads and "
    "writes EEPROM.";

constexpr auto kOptibootRefusal =
    "the boot loader on /dev/ttyUSB0 is Optiboot 4.4 (hardware version 3, firmware version 4.4), "
    "which cannot write EEPROM: it takes EEPROM for flash, so it would write the configuration "
    "over the controller's firmware, and it sends flash for EEPROM. Nothing was written. Program"
    " the EEPROM through an ISP programmer (--programmer usbasp, or a second Arduino as ISP with "
    "--programmer stk500v1 --baud 19200), or put a boot loader on the board that reads and "
    "writes EEPROM.";

TResolvedConnection Mega() {
    return Resolved("wiring", "wiring", true, "/dev/ttyACM0", 115200, "m2560", 4096);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BootLoader,
    testing::Values(
        BootLoaderCase{"AtmegaBootWrites", test::Stk500v1Versions(2, "1.16"), TBoardAccess::Write,
                       false, ""},
        BootLoaderCase{"ArduinoIspWrites", test::Stk500v1Versions(2, "1.18"), TBoardAccess::Write,
                       false, ""},
        BootLoaderCase{"AtmegaBootReads", test::Stk500v1Versions(2, "1.16"), TBoardAccess::Read,
                       false, ""},
        BootLoaderCase{"OptibootWouldWriteIntoFlash", test::Stk500v1Versions(3, "4.4"),
                       TBoardAccess::Write, false, kOptibootRefusal},
        // What is known to go wrong stays refused, whatever the user says.
        BootLoaderCase{"OptibootVouchedForIsRefusedStill", test::Stk500v1Versions(3, "4.4"),
                       TBoardAccess::Write, true, kOptibootRefusal},
        BootLoaderCase{"MegaBootLoaderReadsElsewhere", test::Stk500v2Versions("AVRISP", 15, "2.10"),
                       TBoardAccess::Read, true,
                       "the boot loader on /dev/ttyACM0 is the Arduino Mega's boot loader "
                       "(stk500boot) 2.10 (hardware version 15, firmware version 2.10), which "
                       "cannot read EEPROM: it reads EEPROM from twice the address asked for, so "
                       "the backup, the check of a write and what it shows would be of other "
                       "bytes. Nothing was read. Read" +
                           std::string(kIspAdvice),
                       Mega()},
        BootLoaderCase{"CaterinaWrites", test::Avr109Answer("CATERIN"), TBoardAccess::Write, false,
                       "", Resolved("avr109", "butterfly", true, "/dev/ttyACM0")},
        BootLoaderCase{"AnotherVersionIsRefused", test::Stk500v1Versions(3, "8.0"),
                       TBoardAccess::Write, false,
                       "the boot loader on /dev/ttyUSB0 answers with hardware version 3, "
                       "firmware version 8.0, which is not known to write EEPROM: some boot "
                       "loaders take EEPROM for flash and would write the configuration over the "
                       "controller's firmware. Nothing was written. If you know that it writes "
                       "EEPROM, say so with --boot-loader-writes-eeprom; else program" +
                           std::string(kIspAdvice)},
        BootLoaderCase{"AnotherVersionVouchedFor", test::Stk500v1Versions(3, "8.0"),
                       TBoardAccess::Write, true, ""},
        // An STK500 version 2 programmer that is not the Mega's boot loader is not known either.
        BootLoaderCase{"AnotherStk500v2", test::Stk500v2Versions("STK500", 2, "2.10"),
                       TBoardAccess::Write, false,
                       "the boot loader on /dev/ttyUSB0 answers with hardware version 2, "
                       "firmware version 2.10, which is not known to write EEPROM: some boot "
                       "loaders take EEPROM for flash and would write the configuration over the "
                       "controller's firmware. Nothing was written. If you know that it writes "
                       "EEPROM, say so in the question that follows; else program the EEPROM "
                       "through an ISP programmer (Programmer: usbasp, or a second Arduino as ISP "
                       "with Programmer: stk500v1 and Baud rate: 19200), or put a boot loader on "
                       "the board that reads and writes EEPROM.",
                       Resolved("stk500v2", "stk500v2", false, "/dev/ttyUSB0"), TFrontEnd::Window},
        BootLoaderCase{"NoVersionIsRefused",
                       "avrdude: AVR device initialized and ready to accept instructions\n",
                       TBoardAccess::Read, false,
                       "the programmer on /dev/ttyUSB0 did not say which it is (avrdude -v showed "
                       "no firmware version), so it may be a boot loader that cannot read EEPROM. "
                       "Nothing was read. If you know that it reads EEPROM, say so with "
                       "--boot-loader-writes-eeprom; else read" +
                           std::string(kIspAdvice)},
        BootLoaderCase{"NoVersionVouchedFor", "", TBoardAccess::Write, true, ""},
        // A boot loader on USB names nothing to decide by.
        BootLoaderCase{
            "UsbBootLoaderIsRefusedAlways", "", TBoardAccess::Write, true,
            "the boot loader teensy names no version, so nothing tells whether it can "
            "write EEPROM. Nothing was written. Program" +
                std::string(kIspAdvice),
            Resolved("teensy", "teensy", true, "usb", std::nullopt, "m32u4", 1024, "usb")}),
    test::CaseName());

// Only an answer this tool does not know may be vouched for; what is known to go wrong may not.
TEST(BootLoader, OnlyAnUnknownAnswerMayBeVouchedFor) {
    const auto refusal = [](const std::string& messages) {
        return BootLoaderRefusal(ProgrammerAnswerIn(messages), Arduino(), TBoardAccess::Write, {});
    };
    EXPECT_TRUE(refusal(test::Stk500v1Versions(3, "8.0"))->Vouchable);
    EXPECT_TRUE(refusal("")->Vouchable);
    EXPECT_FALSE(refusal(test::Stk500v1Versions(3, "4.4"))->Vouchable);
}

// What the user said of one boot loader holds for it alone: another that answers in its place
// is refused, and may not be vouched for in the same breath.
TEST(BootLoader, AVouchHoldsForTheAnswerItWasGivenFor) {
    const TProgrammerAnswer asked = ProgrammerAnswerIn(test::Stk500v1Versions(3, "8.0"));
    const TBoardTrust trust{true, TFrontEnd::Window, asked};
    EXPECT_FALSE(BootLoaderRefusal(asked, Arduino(), TBoardAccess::Write, trust));
    const auto other = BootLoaderRefusal(ProgrammerAnswerIn(test::Stk500v1Versions(3, "8.1")),
                                         Arduino(), TBoardAccess::Write, trust);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Message,
              "the boot loader on /dev/ttyUSB0 now answers with hardware version 3, firmware "
              "version 8.1, not with the hardware version 3, firmware version 8.0 you said "
              "writes EEPROM. Nothing was written. Start again to be asked of this one.");
    EXPECT_FALSE(other->Vouchable);
    EXPECT_TRUE(BootLoaderRefusal({}, Arduino(), TBoardAccess::Write, trust));
}

TEST(ProgrammerAnswer, IsReadAsAvrdudePrintsIt) {
    const TProgrammerAnswer v1 = ProgrammerAnswerIn(test::Stk500v1Versions(2, "1.16"));
    EXPECT_EQ(v1.Protocol, TProgrammerAnswer::TProtocol::Stk500v1);
    EXPECT_EQ(AnswerText(v1), "hardware version 2, firmware version 1.16");
    const TProgrammerAnswer v2 = ProgrammerAnswerIn(test::Stk500v2Versions("AVRISP", 15, "2.10"));
    EXPECT_EQ(v2.Protocol, TProgrammerAnswer::TProtocol::Stk500v2);
    EXPECT_EQ(AnswerText(v2), "hardware version 15, firmware version 2.10");
    EXPECT_EQ(AnswerText(ProgrammerAnswerIn(test::Stk500v2Versions("STK500", 2, "2.05"))),
              "hardware version 2, firmware version 2.05");
    EXPECT_EQ(ProgrammerAnswerIn(test::Avr109Answer("CATERIN")).Id, "CATERIN");
    // A firmware version without its minor number is no answer.
    EXPECT_EQ(ProgrammerAnswerIn("Hardware Version: 2\nFirmware Version: 1\n").Protocol,
              TProgrammerAnswer::TProtocol::None);
}

TEST(BootLoaderQuestion, IsAskedOfBootLoadersAndStk500Protocols) {
    for (const auto& [type, bootLoader] :
         std::vector<std::pair<std::string, bool>>{{"arduino", true},
                                                   {"wiring", true},
                                                   {"butterfly", true},
                                                   {"urclock", true},
                                                   {"teensy", true},
                                                   {"stk500", false},
                                                   {"stk500generic", false},
                                                   {"stk500v2", false}}) {
        EXPECT_TRUE(AsksWhoAnswers({"x", type, bootLoader, "serial"})) << type;
    }
    for (const char* type : {"usbasp", "jtagice3_updi", "serialupdi", "ftdi_syncbb"}) {
        EXPECT_FALSE(AsksWhoAnswers({"x", type, false, "serial"})) << type;
    }
}

TEST(BootLoaderQuestion, TheMib510WritesNoEeprom) {
    const TResolvedConnection mib510 = Resolved("mib510", "stk500", false, "/dev/ttyUSB0");
    EXPECT_THROW(CheckProgrammerFor(mib510, TBoardAccess::Write, TFrontEnd::CommandLine),
                 EBoardError);
    EXPECT_NO_THROW(CheckProgrammerFor(mib510, TBoardAccess::Read, TFrontEnd::CommandLine));
    EXPECT_NO_THROW(CheckProgrammerFor(Arduino(), TBoardAccess::Write, TFrontEnd::CommandLine));
}

} // namespace
} // namespace vardel
