// What the tools read of avrdude's own texts: the entries -c NAME/St and -p NAME/St resolve a
// user's words to, and the terminal's prompts and dumps, as avrdude 7.1 prints them.
#include "board/AvrdudeResolution.h"
#include "board/AvrdudeTerminal.h"
#include "board/BoardError.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

// What avrdude 7.1 shows for -c Arduino/St -p ATmega328P/St, cut to the fields that matter and
// a few around them.
constexpr auto kArduinoShown =
    ".prog\tarduino\tid\t\"arduino\"\n"
    ".prog\tarduino\tdesc\t\"Arduino for bootloader using STK500 v1 protocol\"\n"
    ".prog\tarduino\ttype\t\"arduino\"\n"
    ".prog\tarduino\tprog_modes\tPM_SPM\n"
    ".prog\tarduino\tconnection_type\tserial\n\n"
    ".pt\tATmega328P\tdesc\t\"ATmega328P\"\n"
    ".pt\tATmega328P\tid\t\"m328p\"\n"
    ".pt\tATmega328P\tprog_modes\tPM_SPM | PM_ISP | PM_HVPP | PM_debugWIRE\n"
    ".pt\tATmega328P\tsignature\t0x1e 0x95 0x0f\n"
    ".ptop\tATmega328P\tpart\tchip_erase\t1010.1100--100x.xxxx--xxxx.xxxx--xxxx.xxxx\n"
    ".ptmm\tATmega328P\teeprom\tsize\t1024\n"
    ".ptmm\tATmega328P\teeprom\tpage_size\t4\n"
    ".ptmm\tATmega328P\tflash\tsize\t0x8000\n";

// The words given differ from the ids expected: "Arduino" becomes "arduino" and "ATmega328P"
// becomes "m328p", both read from the id lines of the shown text. The port has no line there, so
// it must come through as the user gave it.
TEST(AvrdudeResolution, TakesTheIdsAvrdudeResolvedTheWordsTo) {
    const TResolvedConnection resolved =
        ResolvedConnection({"Arduino", "/dev/ttyUSB0", "ATmega328P", 57600}, kArduinoShown);
    EXPECT_EQ(resolved.Connection.Programmer, "arduino");
    EXPECT_EQ(resolved.Connection.Part, "m328p");
    EXPECT_EQ(resolved.Connection.Port, "/dev/ttyUSB0");
    EXPECT_EQ(resolved.Programmer.Type, "arduino");
    EXPECT_TRUE(resolved.Programmer.BootLoader);
    EXPECT_EQ(resolved.Programmer.ConnectionType, "serial");
    EXPECT_EQ(resolved.Part.Description, "ATmega328P");
    // The text has two size lines of the same shape, 1024 for eeprom and 0x8000 for flash. A
    // reader that ignored the memory's name could return 32768 here.
    EXPECT_EQ(resolved.Part.EepromSize, 1024U);
    EXPECT_EQ(resolved.Part.Signature, (std::vector<std::uint8_t>{0x1E, 0x95, 0x0F}));
}

// A user's own entry (~/.avrduderc: programmer parent "arduino" id = "uno";) inherits its type.
TEST(AvrdudeResolution, AUsersOwnEntryIsTakenAsAvrdudeShowsIt) {
    // The search string ends in a tab, so it passes over the .prog lines and stops at the part's
    // desc line. Everything from there on is kept, the .ptop and .ptmm lines included, and the
    // programmer's entry alone is swapped.
    const std::string shown =
        ".prog\tuno\tid\t\"uno\"\n.prog\tuno\ttype\t\"arduino\"\n"
        ".prog\tuno\tprog_modes\tPM_SPM\n" +
        std::string(kArduinoShown).substr(std::string(kArduinoShown).find(".pt\t"));
    const TResolvedConnection resolved = ResolvedConnection({"UNO", "COM5", "m328p", {}}, shown);
    // The id is now "uno" while the type stays "arduino", so code that took the id for the type
    // would miss that this entry is a boot loader's.
    EXPECT_EQ(resolved.Connection.Programmer, "uno");
    EXPECT_EQ(resolved.Programmer.Type, "arduino");
    EXPECT_TRUE(resolved.Programmer.BootLoader);
}

// An empty shown text marks a row whose words must be refused before any output of avrdude is
// read. The other rows are refused because of what that output holds or lacks.
struct RefusalCase {
    const char* name;
    TBoardConnection connection;
    std::string shown;
    std::string message;
    // True expects an EBoardSettingError and false some other Exception, so a right message in the
    // wrong class still fails the row.
    bool usage = true;
};

class ResolutionRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ResolutionRefusal, SaysWhatAvrdudeDoesNotTake) {
    const RefusalCase& row = GetParam();
    try {
        // AvrdudeResolveArguments has to throw here. If it did not, ResolvedConnection would run
        // on the empty text, and whatever it threw would still have to match the row's message.
        if (row.shown.empty()) {
            (void)AvrdudeResolveArguments(row.connection);
        }
        (void)ResolvedConnection(row.connection, row.shown);
        FAIL() << "accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), row.message);
        // Words avrdude would read otherwise are a usage error; a name it knows not is not.
        EXPECT_EQ(dynamic_cast<const EBoardSettingError*>(&error) != nullptr, row.usage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolutionRefusal,
    testing::Values(
        RefusalCase{
            "Pattern",
            {"ard*", "COM5", "m328p", {}},
            "",
            R"(the programmer "ard*" holds "*", "?" or "/": name one of avrdude's by its id)"},
        RefusalCase{"Request",
                    {"arduino", "COM5", "m328p/S", {}},
                    "",
                    R"(the part "m328p/S" holds "*", "?" or "/": name one of avrdude's by its id)"},
        RefusalCase{"UnknownProgrammer",
                    {"nope", "COM5", "m328p", {}},
                    "\n.pt\tATmega328P\tid\t\"m328p\"\n",
                    "avrdude knows no programmer \"nope\" (avrdude -c '?' lists them)",
                    false},
        RefusalCase{"UnknownPart",
                    {"arduino", "COM5", "m999", {}},
                    ".prog\tarduino\tid\t\"arduino\"\n",
                    "avrdude knows no part \"m999\" (avrdude -p '?' lists them)",
                    false},
        RefusalCase{"SeveralEntries",
                    {"isp", "COM5", "m328p", {}},
                    ".prog\tisp1\tid\t\"isp1\"\n.prog\tisp2\tid\t\"isp2\"\n" +
                        std::string(kArduinoShown).substr(std::string(kArduinoShown).find(".pt\t")),
                    "the programmer \"isp\" fits more than one of avrdude's: isp1, isp2"},
        RefusalCase{"PartWithoutEeprom",
                    {"arduino", "COM5", "t4", {}},
                    ".prog\tarduino\tid\t\"arduino\"\n.pt\tATtiny4\tid\t\"t4\"\n"
                    ".pt\tATtiny4\tdesc\t\"ATtiny4\"\n",
                    "the part t4 (ATtiny4) has no EEPROM, as avrdude knows it"}),
    test::CaseName());

TEST(AvrdudeTerminal, FindsThePromptsAtTheStartOfALine) {
    // Debian's build echoes the command after the prompt; EEPROM bytes shown as characters are
    // never a prompt.
    const std::string output = "avrdude> dump eeprom 0 ...\n"
                               "0000  61 76 72 64 75 64 65 3e  20 20 20 20 20 20 20 20  "
                               "|avrdude>        |\n\navrdude> ";
    // "avrdude> " is nine characters long, so the first end is offset 9, just past the space. The
    // dump's character column spells the prompt too, but after a "|" and not a line break, so it
    // adds no third end.
    EXPECT_EQ(PromptEnds(output), (std::vector<std::size_t>{9, output.size()}));
    EXPECT_TRUE(PromptEnds("avrdude: reading\n").empty());
}

TEST(AvrdudeTerminal, ReadsTheDumpWhole) {
    // The lines hold 16 and 4 bytes, 20 in all. The echoed command, the addresses, the padding of
    // the short line and the character column must not be counted as data.
    const std::string dump =
        "dump eeprom 0 ...\n"
        "0000  ff ff ff ff ff ff ff ff  01 02 03 04 05 06 07 08  |................|\n"
        "0010  10 20 30 40                                       | 0@            |\n\n";
    const auto bytes = DumpedBytes(dump, 20);
    ASSERT_EQ(bytes.size(), 20U);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[8], 0x01);
    EXPECT_EQ(bytes[19], 0x40);
    // No echo, as in a build without readline: the first line follows the prompt directly.
    EXPECT_EQ(DumpedBytes(dump.substr(dump.find('\n') + 1), 20), bytes);
}

TEST(AvrdudeTerminal, RefusesADumpThatIsNotWhole) {
    const std::string line = "0000  ff ff ff ff ff ff ff ff  ff ff ff ff ff ff ff ff  |....|\n";
    EXPECT_THROW((void)DumpedBytes(line, 32), EBoardError);
    // Sixteen bytes and one more make the 17 asked for, so the count is right. The fault is in the
    // address, which jumps from 0000 to 0020 and leaves 0010 out.
    EXPECT_THROW((void)DumpedBytes(line + "0020  ff  |.|\n", 17), EBoardError);
    EXPECT_THROW((void)DumpedBytes("0000  fg ff  |..|\n", 2), EBoardError);
}

TEST(AvrdudeTerminal, FindsTheIntelHexAfterTheTerminal) {
    EXPECT_EQ(IntelHexIn("quit\n:0100000001FE\n:00000001FF\n"), ":0100000001FE\n:00000001FF\n");
    // The carriage returns are kept, as the records are handed on just as they arrived.
    EXPECT_EQ(IntelHexIn(":0100000001FE\r\n:00000001FF\r\n"), ":0100000001FE\r\n:00000001FF\r\n");
    // Without the end-of-file record the text may have been cut short, so the result is empty and
    // not the records that did arrive.
    EXPECT_EQ(IntelHexIn("quit\n:0100000001FE\n"), "");
}

} // namespace
} // namespace vardel
