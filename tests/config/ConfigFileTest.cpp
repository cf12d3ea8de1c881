/*
 * Checks the text an eight-byte configuration image becomes: one Intel HEX data record, then the
 * fixed end-of-file record. Each table row pairs an image with its whole data record, so count,
 * address, type, data and checksum are compared together.
 */
#include "config/ConfigFile.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

struct FileCase {
    const char* name;
    TConfigImage image;
    const char* dataRecord;
};

class FormatConfigFileOf : public testing::TestWithParam<FileCase> {};

TEST_P(FormatConfigFileOf, Image) {
    const auto lines = FormatConfigFile(GetParam().image);
    // The last two digits bring the sum of the record's bytes to a multiple of 256. For "Initial"
    // the other bytes add up to 737, or 2E1 hex, and E1 needs 1F.
    EXPECT_EQ(lines[0], GetParam().dataRecord);
    EXPECT_EQ(lines[1], ":00000001FF");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatConfigFileOf,
    testing::Values(FileCase{"Initial",
                             {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80},
                             ":0800000001019001909B9B801F"},
                    FileCase{"ChecksumZero", // the bytes after the colon add up to 768
                             {0x01, 0x01, 0x90, 0x01, 0x90, 0xBA, 0x9B, 0x80},
                             ":080000000101900190BA9B8000"},
                    FileCase{"SmallStepCountPadded",
                             {0x01, 0x00, 0x14, 0x01, 0x90, 0x9B, 0x9B, 0x80},
                             ":0800000001001401909B9B809C"},
                    FileCase{"AllOnes",
                             {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                             ":0800000001FFFFFFFFFFFFFFFE"},
                    FileCase{"AllZeros",
                             {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                             ":080000000100000000000000F7"}),
    test::CaseName());

} // namespace
} // namespace vardel
