// The order of a write's or a read's avrdude runs, what the boot loader's answer decides, the
// check of the whole EEPROM after a write, and the backups' names: on the texts avrdude 7.1
// really writes.
#include "board/BoardJob.h"

#include "board/AvrdudeCommand.h"
#include "board/AvrdudeOutput.h"
#include "board/BackupName.h"
#include "board/BoardError.h"
#include "board/BootLoader.h"
#include "board/ReadBack.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

constexpr TConfigImage kImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};
constexpr auto kTrustHint = "say so with --trust";

TBoardConnection Arduino() {
    return {"arduino", "/dev/ttyUSB0", "m328p", 57600};
}

// What avrdude -v prints of a programmer of the STK500 version 1 family.
std::string Versions(int hardware, const std::string& firmware) {
    return "         Programmer Type : Arduino\n"
           "         Description     : Arduino for bootloader using STK500 v1 protocol\n"
           "         Hardware Version: " +
           std::to_string(hardware) + "\n         Firmware Version: " + firmware +
           "\n\navrdude: AVR device initialized and ready to accept instructions\n";
}

// The message CheckBootLoader throws, or "" when it lets the access go on.
std::string Verdict(const std::string& messages, TBoardAccess access, bool trusted) {
    try {
        CheckBootLoader(messages, Arduino(), access, trusted, kTrustHint);
        return "";
    } catch (const EBoardError& error) {
        return error.Message();
    }
}

struct BootLoaderCase {
    const char* name;
    std::string messages;
    TBoardAccess access;
    bool trusted;
    std::string verdict; // "": the access goes on
};

class BootLoader : public testing::TestWithParam<BootLoaderCase> {};

TEST_P(BootLoader, DecidesWhetherTheEepromIsReached) {
    EXPECT_EQ(Verdict(GetParam().messages, GetParam().access, GetParam().trusted),
              GetParam().verdict);
}

constexpr auto kIspAdvice =
    " the EEPROM through an ISP programmer (--programmer usbasp, or a second Arduino as ISP with "
    "--programmer stk500v1 --baud 19200), or put a boot loader on the board that reads and "
    "writes EEPROM.";

constexpr auto kOptibootRefusal =
    "the boot loader on /dev/ttyUSB0 is Optiboot 4.4 (hardware version 3, firmware version 4.4), "
    "which cannot write EEPROM: it would write the configuration into flash, over the "
    "controller's firmware. Nothing was written. Program the EEPROM through an ISP programmer "
    "(--programmer usbasp, or a second Arduino as ISP with --programmer stk500v1 --baud 19200), "
    "or put a boot loader on the board that reads and writes EEPROM.";

INSTANTIATE_TEST_SUITE_P(
    Table, BootLoader,
    testing::Values(
        BootLoaderCase{"AtmegaBootWrites", Versions(2, "1.16"), TBoardAccess::Write, false, ""},
        BootLoaderCase{"ArduinoIspWrites", Versions(2, "1.18"), TBoardAccess::Write, false, ""},
        BootLoaderCase{"AtmegaBootReads", Versions(2, "1.16"), TBoardAccess::Read, false, ""},
        BootLoaderCase{"OptibootWouldWriteIntoFlash", Versions(3, "4.4"), TBoardAccess::Write,
                       false, kOptibootRefusal},
        BootLoaderCase{"OptibootWouldSendFlash", Versions(3, "4.3"), TBoardAccess::Read, false,
                       "the boot loader on /dev/ttyUSB0 is Optiboot 4.3 (hardware version 3, "
                       "firmware version 4.3), which cannot read EEPROM: it sends flash for "
                       "EEPROM, which would be shown as the configuration. Nothing was read. Read" +
                           std::string(kIspAdvice)},
        // What is known to write into flash stays refused, whatever the user says.
        BootLoaderCase{"OptibootTrustedIsRefusedStill", Versions(3, "4.4"), TBoardAccess::Write,
                       true, kOptibootRefusal},
        BootLoaderCase{"AnotherVersionIsRefused", Versions(3, "8.0"), TBoardAccess::Write, false,
                       "the boot loader on /dev/ttyUSB0 answers with hardware version 3, "
                       "firmware version 8.0, which is not known to write EEPROM: some boot "
                       "loaders take EEPROM for flash and would write the configuration over the "
                       "controller's firmware. Nothing was written. If you know that it writes "
                       "EEPROM, say so with --trust; else program" +
                           std::string(kIspAdvice)},
        BootLoaderCase{"AnotherVersionTrusted", Versions(3, "8.0"), TBoardAccess::Write, true, ""},
        BootLoaderCase{"NoVersionIsRefused",
                       "avrdude: AVR device initialized and ready to accept instructions\n",
                       TBoardAccess::Read, false,
                       "the programmer on /dev/ttyUSB0 did not say which it is (avrdude -v showed "
                       "no firmware version), so it may be a boot loader that cannot read EEPROM. "
                       "Nothing was read. If you know that it reads EEPROM, say so with --trust; "
                       "else read" +
                           std::string(kIspAdvice)},
        BootLoaderCase{"NoVersionTrusted", "", TBoardAccess::Write, true, ""}),
    test::CaseName());

TEST(BootLoaderVersion, IsReadAsAvrdudePrintsIt) {
    const auto version = ProgrammerVersionIn(Versions(2, "1.16"));
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->Hardware, 2);
    EXPECT_EQ(version->Major, 1);
    EXPECT_EQ(version->Minor, 16);
    // The STK500 version 2 protocol's words are another programmer's.
    EXPECT_FALSE(ProgrammerVersionIn("Hardware Version: 2\nFirmware Version Master : 02.0a\n"));
    EXPECT_FALSE(ProgrammerVersionIn("Hardware Version: 2\nFirmware Version: 1\n"));
}

TEST(BootLoaderVersion, OnlyTheStk500Version1FamilyIsAsked) {
    for (const char* programmer : {"arduino", "stk500v1", "avrisp", "mib510", "stk500"}) {
        EXPECT_TRUE(MayBeBootLoader({programmer, "COM5", "m328p", std::nullopt})) << programmer;
    }
    for (const char* programmer : {"usbasp", "stk500v2", "wiring", "avr109", "jtag2updi"}) {
        EXPECT_FALSE(MayBeBootLoader({programmer, "usb", "m328p", std::nullopt})) << programmer;
    }
}

// Intel HEX of the EEPROM's first 16 bytes, as avrdude prints a read.
std::string Eeprom16(const std::string& bytes) {
    return ":10000000" + bytes + "\n:00000001FF\n";
}
// ":10000000" records with their checksums, for the cases below.
constexpr auto kPattern = "030A11181F262D343B424950575E656C";
std::string PatternRead() {
    return Eeprom16(std::string(kPattern) + "78");
}
std::string WrittenRead() {
    return Eeprom16("01019001909B9B803B424950575E656C7B");
}

TEST(EepromReads, AreTheTwoTextsOfAWritesRun) {
    const TEepromReads reads = SplitEepromReads(PatternRead() + WrittenRead());
    EXPECT_EQ(reads.Before, PatternRead());
    EXPECT_EQ(reads.After, WrittenRead());
    // A run that failed before its second read's end.
    const TEepromReads cut = SplitEepromReads(PatternRead() + ":10000000");
    EXPECT_EQ(cut.Before, PatternRead());
    EXPECT_EQ(cut.After, "");
    EXPECT_EQ(SplitEepromReads(":1000000003").Before, "");
}

struct WrittenCase {
    const char* name;
    std::string after;
    std::string message; // "": the write holds
};

class WrittenEeprom : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenEeprom, HoldsTheImageAndNothingElseChanged) {
    std::string message;
    try {
        EXPECT_EQ(CheckWrittenEeprom({PatternRead(), GetParam().after}, kImage), kImage);
    } catch (const EBoardError& error) {
        message = error.Message();
    }
    EXPECT_EQ(message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrittenEeprom,
    testing::Values(
        WrittenCase{"Written", WrittenRead(), ""},
        WrittenCase{"ImageNotHeld", Eeprom16("01019001909B9B813B424950575E656C7A"),
                    "the board holds 01 01 90 01 90 9B 9B 81 at addresses 0 to 7 after the write, "
                    "not the 01 01 90 01 90 9B 9B 80 written"},
        // What the board holds instead need not be a configuration.
        WrittenCase{"NoConfigurationHeld", Eeprom16("5B019001909B9B803B424950575E656C21"),
                    "the board holds 5B 01 90 01 90 9B 9B 80 at addresses 0 to 7 after the write, "
                    "not the 01 01 90 01 90 9B 9B 80 written"},
        WrittenCase{"OneMoreByteChanged", Eeprom16("01019001909B9B80FF424950575E656CB7"),
                    "the write changed EEPROM address 8 as well, which it must leave as they "
                    "were: the board holds other bytes there than before the write"},
        WrittenCase{"RunsOfBytesChanged", Eeprom16("01019001909B9B80FFFF4950FFFFFFFF84"),
                    "the write changed EEPROM addresses 8 to 9 and 12 to 15 as well, which it "
                    "must leave as they were: the board holds other bytes there than before the "
                    "write"},
        // Read back shorter than before: what was not read back may have changed.
        WrittenCase{"ReadBackShort", ":0800000001019001909B9B801F\n:00000001FF\n",
                    "the write changed EEPROM addresses 8 to 15 as well, which it must leave as "
                    "they were: the board holds other bytes there than before the write"},
        WrittenCase{"NoSecondRead", "",
                    "the board's EEPROM, as read back: the end-of-file record is missing"}),
    test::CaseName());

// A runner of the job that answers each run with the exit code and texts given.
struct Run {
    std::string messages;
    std::string output;
    std::optional<int> exitCode = 0;
};

std::string RunJob(TBoardJob& job, const std::vector<Run>& runs,
                   std::vector<std::vector<std::string>>& arguments) {
    try {
        for (const Run& run : runs) {
            const auto step = job.Next();
            if (!step) {
                return "no run left";
            }
            arguments.push_back(step->Arguments);
            TAvrdudeOutput output(step->Bars, THost::Linux);
            output.Add(run.messages, std::chrono::milliseconds(0));
            job.Finished(output, run.exitCode, run.output);
        }
        return job.Next() ? "runs left" : "";
    } catch (const EBoardError& error) {
        return error.Message();
    }
}

TEST(BoardJob, WritesAfterTheBootLoaderSaidWhichItIs) {
    TBoardJob job(Arduino(), kImage, {false, kTrustHint});
    std::vector<std::vector<std::string>> arguments;
    EXPECT_EQ(
        RunJob(job, {{Versions(2, "1.16"), ""}, {"", PatternRead() + WrittenRead()}}, arguments),
        "");
    ASSERT_EQ(arguments.size(), 2U);
    EXPECT_EQ(arguments[0], AvrdudeIdentifyArguments(Arduino()));
    EXPECT_EQ(arguments[1], AvrdudeWriteArguments(Arduino(), kImage));
    EXPECT_EQ(job.Before(), PatternRead());
    EXPECT_EQ(job.Held(), kImage);
}

TEST(BoardJob, NothingTouchesAMemoryOfABootLoaderThatCannot) {
    TBoardJob job(Arduino(), kImage, {false, kTrustHint});
    std::vector<std::vector<std::string>> arguments;
    EXPECT_NE(RunJob(job, {{Versions(3, "4.4"), ""}}, arguments).find("is Optiboot 4.4"),
              std::string::npos);
    EXPECT_FALSE(job.Next().has_value());
    EXPECT_EQ(job.Before(), "");
}

TEST(BoardJob, AnIspProgrammerIsNotAsked) {
    TBoardJob job({"usbasp", "usb", "m328p", std::nullopt}, std::nullopt, {});
    std::vector<std::vector<std::string>> arguments;
    EXPECT_EQ(RunJob(job, {{"", WrittenRead()}}, arguments), "");
    EXPECT_EQ(arguments, (std::vector<std::vector<std::string>>{
                             AvrdudeReadArguments({"usbasp", "usb", "m328p", std::nullopt})}));
    EXPECT_EQ(job.Held(), kImage);
}

TEST(BoardJob, AFailedWriteKeepsWhatWasReadBeforeIt) {
    TBoardJob job({"usbasp", "usb", "m328p", std::nullopt}, kImage, {});
    std::vector<std::vector<std::string>> arguments;
    EXPECT_EQ(RunJob(job,
                     {{"avrdude: device signature = 0x1e950f\navrdude warning: verification "
                       "mismatch\n        device 0xff != input 0x01 at addr 0x0000 (error)\n",
                       PatternRead(), 1}},
                     arguments),
              "the board does not hold what was written: avrdude's verify found other bytes "
              "(device 0xff != input 0x01 at addr 0x0000)");
    EXPECT_EQ(job.Before(), PatternRead());
}

TEST(BoardJob, AConnectionAvrdudeCannotTakeIsRefusedAtOnce) {
    EXPECT_THROW(TBoardJob({"arduino", "-Uflash:w:x", "m328p", std::nullopt}, kImage, {}),
                 EBoardSettingError);
}

struct BackupNameCase {
    const char* name;
    std::string port;
    int attempt;
    std::string fileName;
};

class BackupName : public testing::TestWithParam<BackupNameCase> {};

TEST_P(BackupName, IsAllowedOnEverySystem) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 25;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    EXPECT_EQ(BackupFileName(time, GetParam().port, GetParam().attempt), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupName,
    testing::Values(
        BackupNameCase{"LinuxPort", "/dev/ttyUSB0", 1, "2026-12-25_09-05-03_ttyUSB0.eep"},
        BackupNameCase{"WindowsPort", "COM5", 1, "2026-12-25_09-05-03_COM5.eep"},
        BackupNameCase{"WindowsDevicePath", "\\\\.\\COM12", 1, "2026-12-25_09-05-03_COM12.eep"},
        BackupNameCase{"NetworkPort", "net:192.0.2.1:5000", 1,
                       "2026-12-25_09-05-03_net-192.0.2.1-5000.eep"},
        BackupNameCase{"SecondInTheSameSecond", "usb", 2, "2026-12-25_09-05-03_usb-2.eep"},
        BackupNameCase{"OddCharacters", "/dev/serial/by-id/usb-FTDI*x?<y>|\"z", 1,
                       "2026-12-25_09-05-03_usb-FTDI-x--y---z.eep"},
        BackupNameCase{"NoName", "..", 1, "2026-12-25_09-05-03_board.eep"}),
    test::CaseName());

} // namespace
} // namespace vardel
