/*
 * Checks the reading of Intel HEX text at two levels. ReadIntelHex turns records into a map from
 * address to byte, each with the line it came from, and ReadConfigImage takes addresses 0000 to
 * 0007 from such text as the image. One table holds variations that must all give the same image,
 * another holds faults that must each be reported with a line and a message. Tests between them
 * cover how base address records and offsets place the data.
 */
#include "config/HexReader.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

// Ends in a bare line feed, so rows that use it after a "\r\n" line also cover mixed line ends.
constexpr auto kEnd = ":00000001FF\n";
constexpr TConfigImage kInitialImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};

struct AcceptedCase {
    const char* name;
    std::string text;
};

class HexReaderAccepts : public testing::TestWithParam<AcceptedCase> {};

TEST_P(HexReaderAccepts, TheInitialImage) {
    EXPECT_EQ(ReadConfigImage(GetParam().text), kInitialImage);
}

// In the split row, three bytes at 0000 and five at 0003 together fill the image. In the overlap
// row, the second record repeats 90 01 at addresses 0002 and 0003, which is allowed because the
// values agree. In the last row, AA and BB go to 10000 and 20000 hex, and each base is set back to
// zero before the image follows; otherwise they would share address 0000 with it and disagree.
INSTANTIATE_TEST_SUITE_P(
    Table, HexReaderAccepts,
    testing::Values(
        AcceptedCase{"WrittenFile", ":0800000001019001909B9B801F\r\n:00000001FF\r\n"},
        AcceptedCase{"LineFeedsOnly", ":0800000001019001909B9B801F\n:00000001FF\n"},
        AcceptedCase{"NoLastLineEnd", ":0800000001019001909B9B801F\n:00000001FF"},
        // objcopy and srec_cat accept empty lines after the end, as editors leave them.
        AcceptedCase{"EmptyLinesAfterTheEnd",
                     ":0800000001019001909B9B801F\r\n:00000001FF\r\n\r\n\n\r\n"},
        AcceptedCase{"LowerCaseDigits", ":0800000001019001909b9b801f\n:00000001ff\n"},
        AcceptedCase{"SplitIntoRecords",
                     ":030000000101906B\n:0500030001909B9B80B1\n" + std::string(kEnd)},
        AcceptedCase{"MoreDataAfterTheImage",
                     ":0A00000001019001909B9B80FFFF1F\n:02000A00FFFFF6\n" + std::string(kEnd)},
        AcceptedCase{"AgreeingOverlap", ":0800000001019001909B9B801F\n:020002009001"
                                        "6B\n" +
                                            std::string(kEnd)},
        AcceptedCase{"StartAddressesIgnored", ":0400000300000000F9\n:0400000500000000F7\n"
                                              ":0800000001019001909B9B801F\n" +
                                                  std::string(kEnd)},
        AcceptedCase{"BaseAddressesBackToZero",
                     ":020000040001F9\n:01000000AA55\n:020000040000FA\n:020000022000DC\n"
                     ":01000000BB44\n:020000020000FC\n:0800000001019001909B9B801F\n" +
                         std::string(kEnd)}),
    test::CaseName());

TEST(HexReader, SegmentAndLinearBasesPlaceTheData) {
    // A segment base counts in units of 16, so 1000 hex places offset 0002 at 10002. A linear base
    // supplies the upper 16 bits, so 0002 places offset FFFF at 2FFFF. The later base replaces the
    // earlier one; added together they would give 3FFFF.
    const auto memory = ReadIntelHex(":020000021000EC\n:01000200AA53\n:020000040002F8\n"
                                     ":01FFFF00BB46\n:00000001FF\n");
    // Asserted so that the lookups below run only when exactly two bytes were stored.
    ASSERT_EQ(memory.Bytes.size(), 2U);
    EXPECT_EQ(memory.Bytes.at(0x10002).Value, 0xAA);
    EXPECT_EQ(memory.Bytes.at(0x10002).Line, 2);
    EXPECT_EQ(memory.Bytes.at(0x2FFFF).Value, 0xBB);
    // Lines are counted from 1, and records that carry no data count too.
    EXPECT_EQ(memory.EndLine, 5);
}

TEST(HexReader, OffsetsWrapWithinTheirSegment) {
    // Two bytes starting at FFFF: the second goes to 0000 of the same 64 KiB, not to 10000.
    const auto memory = ReadIntelHex(":02FFFF00AABB9B\n:00000001FF\n");
    EXPECT_EQ(memory.Bytes.at(0xFFFF).Value, 0xAA);
    EXPECT_EQ(memory.Bytes.at(0x0000).Value, 0xBB);
}

struct MalformedCase {
    const char* name;
    std::string text;
    int line;
    const char* message;
};

class HexReaderRefuses : public testing::TestWithParam<MalformedCase> {};

TEST_P(HexReaderRefuses, NamingLineAndFault) {
    try {
        ReadConfigImage(GetParam().text);
        FAIL() << "accepted";
    } catch (const EHexFormatError& error) {
        // The line is checked apart from the message, which names a line itself only when two
        // records disagree.
        EXPECT_EQ(error.Line(), GetParam().line);
        EXPECT_EQ(error.Message(), GetParam().message);
    }
}

// Rows aimed at the count, the type, the length or the image carry correct checksums, so a
// checksum error cannot take the place of the expected one. One carriage return before the line
// feed belongs to the line end; a second is reported as byte 0D. Printable characters are quoted
// in messages, control characters given in hex. In the row with the missing byte, the records
// cover 0000 to 0002 and 0004 to 0007. The remark about an erased EEPROM needs all eight bytes to
// be FF, not just byte 0.
INSTANTIATE_TEST_SUITE_P(
    Table, HexReaderRefuses,
    testing::Values(
        MalformedCase{"Empty", "", 1, "the end-of-file record is missing"},
        MalformedCase{"NoEndRecord", ":0800000001019001909B9B801F\r\n", 1,
                      "the end-of-file record is missing"},
        MalformedCase{"NoColon", "0800000001019001909B9B801F\n" + std::string(kEnd), 1,
                      "the line does not start with \":\""},
        MalformedCase{"ByteOrderMark", "\xEF\xBB\xBF:0800000001019001909B9B801F\n", 1,
                      "the line does not start with \":\""},
        MalformedCase{"EmptyLine", ":0800000001019001909B9B801F\n\n" + std::string(kEnd), 2,
                      "the line is empty"},
        MalformedCase{"DataAfterEmptyLinesAfterEnd",
                      ":0800000001019001909B9B801F\n:00000001FF\n\r\n\n:00000001FF\n", 5,
                      "the end-of-file record is not the last line"},
        MalformedCase{"BlanksAfterEnd", ":0800000001019001909B9B801F\n:00000001FF\n \n", 3,
                      "the end-of-file record is not the last line"},
        MalformedCase{"NotAHexDigit", ":0800000001019001909B9G801F\n" + std::string(kEnd), 1,
                      "\"G\" is not a hex digit"},
        MalformedCase{"TrailingSpace", ":0800000001019001909B9B801F \n" + std::string(kEnd), 1,
                      "\" \" is not a hex digit"},
        MalformedCase{"ControlCharacter", ":08000000010190\t01909B9B801F\n", 1,
                      "byte 09 is not a hex digit"},
        MalformedCase{"CarriageReturnInside", ":0800000001019001909B9B801F\r\r\n", 1,
                      "byte 0D is not a hex digit"},
        MalformedCase{"OddDigits", ":0800000001019001909B9B801F0\n" + std::string(kEnd), 1,
                      "the record has an odd number of hex digits"},
        MalformedCase{"TooShort", ":00000001\n", 1, "the record is too short"},
        MalformedCase{"CountTooLarge", ":0900000001019001909B9B801E\n" + std::string(kEnd), 1,
                      "the byte count is 09, but the record holds 8 data bytes"},
        MalformedCase{"Checksum", ":0800000001019001909B9B801E\n" + std::string(kEnd), 1,
                      "the checksum is 1E, should be 1F"},
        MalformedCase{"EndChecksum", ":0800000001019001909B9B801F\n:00000001FE\n", 2,
                      "the checksum is FE, should be FF"},
        MalformedCase{"UnknownType", ":00000006FA\n" + std::string(kEnd), 1,
                      "the record type 06 is unknown"},
        MalformedCase{"EndRecordWithData", ":01000001AA54\n", 1,
                      "a record of type 01 holds 0 data bytes, not 1"},
        MalformedCase{"LinearBaseTooLong", ":03000004000000F9\n" + std::string(kEnd), 1,
                      "a record of type 04 holds 2 data bytes, not 3"},
        MalformedCase{"DataAfterEnd", ":00000001FF\n:0800000001019001909B9B801F\n", 2,
                      "the end-of-file record is not the last line"},
        MalformedCase{"DisagreeingOverlap",
                      ":0800000001019001909B9B801F\n:0100030002FA\n" + std::string(kEnd), 2,
                      "address 0003 is given 02 here but 01 on line 1"},
        MalformedCase{"ByteMissing", ":030000000101906B\n:04000400909B9B80B2\n" + std::string(kEnd),
                      3,
                      "address 0003 holds no data; a configuration image needs addresses 0000 "
                      "to 0007"},
        MalformedCase{"ImageBelowASegmentBase",
                      ":020000021000EC\n:0800000001019001909B9B801F\n" + std::string(kEnd), 3,
                      "address 0000 holds no data; a configuration image needs addresses 0000 "
                      "to 0007"},
        MalformedCase{"NotAConfigurationImage",
                      ":0200100000FFEF\n:0800000000019001909B9B8020\n" + std::string(kEnd), 2,
                      "not a configuration image: byte 0 is 00, should be 01"},
        // What a new board's EEPROM reads.
        MalformedCase{"ErasedEeprom", ":08000000FFFFFFFFFFFFFFFF00\n" + std::string(kEnd), 1,
                      "not a configuration image: byte 0 is FF, should be 01; all 8 bytes are FF, "
                      "as an erased EEPROM reads: it holds no configuration"},
        MalformedCase{"ByteZeroFFOnly", ":08000000FF019001909B9B8021\n" + std::string(kEnd), 1,
                      "not a configuration image: byte 0 is FF, should be 01"}),
    test::CaseName());

} // namespace
} // namespace vardel
