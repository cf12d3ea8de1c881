// The backups' names, what a backup file must hold to be put back, and how the lists describe
// one.
#include "board/BackupList.h"
#include "board/BackupName.h"
#include "config/HexReader.h"
#include "config/HexWriter.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

// A fixed time lets whole file names be compared. The hour, minute and second have one digit each,
// so the names also show the padding: 9, 5 and 3 become 09-05-03.
std::tm Christmas() {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so 11 is December.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 25;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    return time;
}

// The port goes into the name with characters replaced and its folders dropped, so reading the
// name gives back portInName and not the port itself.
struct BackupNameCase {
    const char* name;
    std::string port;
    // Attempt 1 leaves no mark in the name, while attempt 2 adds "-2" before the extension.
    int attempt;
    std::string fileName;
    std::string portInName;
    TBackupTag tag{};
};

class BackupName : public testing::TestWithParam<BackupNameCase> {};

TEST_P(BackupName, IsAllowedOnEverySystemAndReadBack) {
    const BackupNameCase& row = GetParam();
    EXPECT_EQ(BackupFileName(Christmas(), "m328p", row.port, row.attempt, row.tag), row.fileName);
    // Reading has to take the attempt off again: "usb-2" gives the port "usb", and "A1-B2-2" the
    // serial "A1-B2". The ending "z-1" stays whole, as a first attempt writes no number.
    const auto read = ReadBackupName(row.fileName);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Part, "m328p");
    EXPECT_EQ(read->Port, row.portInName);
    EXPECT_EQ(read->Tag, row.tag);
    EXPECT_EQ(read->Time.tm_year, 2026 - 1900);
    EXPECT_EQ(read->Time.tm_sec, 3);
}

// An underscore separates the fields of a name, so one inside a port turns into a hyphen, as "z_1"
// does. Dots are kept, and a port of which nothing usable is left, such as "..", becomes "board".
INSTANTIATE_TEST_SUITE_P(
    Table, BackupName,
    testing::Values(
        BackupNameCase{"LinuxPort", "/dev/ttyUSB0", 1, "2026-12-25_09-05-03_m328p_ttyUSB0.eep",
                       "ttyUSB0"},
        BackupNameCase{"WindowsPort", "COM5", 1, "2026-12-25_09-05-03_m328p_COM5.eep", "COM5"},
        BackupNameCase{"WindowsDevicePath", "\\\\.\\COM12", 1,
                       "2026-12-25_09-05-03_m328p_COM12.eep", "COM12"},
        BackupNameCase{"NetworkPort", "net:192.0.2.1:5000", 1,
                       "2026-12-25_09-05-03_m328p_net-192.0.2.1-5000.eep", "net-192.0.2.1-5000"},
        BackupNameCase{"SecondInTheSameSecond", "usb", 2, "2026-12-25_09-05-03_m328p_usb-2.eep",
                       "usb"},
        BackupNameCase{"OddCharacters", "/dev/serial/by-id/usb-FTDI*x?<y>|\"z_1", 1,
                       "2026-12-25_09-05-03_m328p_usb-FTDI-x--y---z-1.eep", "usb-FTDI-x--y---z-1"},
        BackupNameCase{"NoName", "..", 1, "2026-12-25_09-05-03_m328p_board.eep", "board"},
        BackupNameCase{"RunBoardWithSerial", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", 2,
                       "2026-12-25_09-05-03_m328p_pci-0000-00-14.0-usb-0-2-1.0_board3_A1-B2-2.eep",
                       "pci-0000-00-14.0-usb-0-2-1.0", TBackupTag{3, "A1-B2"}},
        BackupNameCase{"RunBoardWithoutSerial", "COM5", 1,
                       "2026-12-25_09-05-03_m328p_COM5_board12.eep", "COM5", TBackupTag{12, ""}}),
    test::CaseName());

TEST(BackupName, OtherFilesAreNoBackups) {
    // The names fail in different ways: no time at the front, no chip field and another extension,
    // or a month 13 and day 45 that match the pattern but are no date.
    for (const char* name : {"config.eep", "2026-12-25_09-05-03_ttyUSB0.txt",
                             "2026-13-45_09-05-03_m328p_ttyUSB0.eep", "notes.eep"}) {
        EXPECT_FALSE(ReadBackupName(name)) << name;
    }
}

TEST(BackupBytes, AreEveryAddressFromZeroOn) {
    const TEepromBytes eeprom(1024, 0xFF);
    EXPECT_EQ(BackupBytes(IntelHexText(eeprom)), eeprom);
    // A configuration file is no backup of an EEPROM: it holds 8 bytes, which is allowed, but a
    // gap is not.
    EXPECT_EQ(BackupBytes(":0800000001019001909B9B801F\n:00000001FF\n").size(), 8U);
    // The records fill addresses 0 and 2, so address 1 is missing. Both checksums are right, which
    // leaves the gap as the reason to refuse.
    EXPECT_THROW(BackupBytes(":0100000001FE\n:01000200FFFE\n:00000001FF\n"), EHexFormatError);
    // One byte at address 0 leaves no gap, yet it is too little for a backup, while the 8 bytes
    // above are enough.
    EXPECT_THROW(BackupBytes(":0100000001FE\n:00000001FF\n"), EHexFormatError);
}

struct DescribeCase {
    const char* name;
    std::string text;
    std::string description;
};

class BackupDescription : public testing::TestWithParam<DescribeCase> {};

TEST_P(BackupDescription, SaysWhatAddressesZeroToSevenHold) {
    const auto entry = DescribeBackup("2026-12-25_09-05-03_m328p_ttyUSB0.eep",
                                      "/b/2026-12-25_09-05-03_m328p_ttyUSB0.eep", GetParam().text);
    // Empty and damaged texts must give an entry too: the name alone makes it a backup, and the
    // trouble with its content goes into the description.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Time, "2026-12-25 09:05:03");
    EXPECT_EQ(BackupContentText(*entry), GetParam().description);
}

TEepromBytes Configured() {
    TEepromBytes bytes(1024, 0xFF);
    // Bytes 1 and 2 hold the X steps and bytes 3 and 4 the Y steps, high byte first: 0x0190 is 400
    // for both.
    const TEepromBytes image{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};
    std::copy(image.begin(), image.end(), bytes.begin());
    return bytes;
}

// The 512-byte row shows that the size comes from the text and not from the chip in the name. In
// the damaged row the bytes before the checksum add up to 2, so FE would bring the sum to zero and
// FF does not.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupDescription,
    testing::Values(
        DescribeCase{"Configuration", IntelHexText(Configured()),
                     "1024 bytes, 0 to 7: 01019001909B9B80, a configuration (X 400 steps, Y 400 "
                     "steps)"},
        DescribeCase{"Erased", IntelHexText(TEepromBytes(1024, 0xFF)),
                     "1024 bytes, 0 to 7: FFFFFFFFFFFFFFFF: erased, no configuration"},
        DescribeCase{"Other", IntelHexText(TEepromBytes(512, 0x00)),
                     "512 bytes, 0 to 7: 0000000000000000: no configuration"},
        DescribeCase{"Empty", "", "unreadable (empty: the board was never read)"},
        DescribeCase{"Damaged", ":0100000001FF\n:00000001FF\n",
                     "unreadable (2026-12-25_09-05-03_m328p_ttyUSB0.eep:1: the checksum is FF, "
                     "should be FE)"}),
    test::CaseName());

} // namespace
} // namespace vardel
