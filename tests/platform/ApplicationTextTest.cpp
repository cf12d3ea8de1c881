#include "platform/ApplicationText.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

class TitleFromExecutablePathOf : public testing::TestWithParam<TextCase> {};

TEST_P(TitleFromExecutablePathOf, Path) {
    EXPECT_EQ(TitleFromExecutablePath(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TitleFromExecutablePathOf,
                         testing::Values(TextCase{"LinuxPath", "/usr/bin/Vardel", "Vardel"},
                                         TextCase{"WindowsPath", "C:\\Tools\\Vardel.exe", "Vardel"},
                                         TextCase{"Capitals", "C:\\TOOLS\\VARDEL.EXE", "Vardel"},
                                         TextCase{"FirstCharacterUnchanged", "/opt/vardel",
                                                  "vardel"},
                                         TextCase{"CutAtFirstDot", "/opt/Vardel.v2.exe", "Vardel"},
                                         TextCase{"Renamed", "/home/u/MyTool", "Mytool"},
                                         TextCase{"NoDirectory", "Vardel", "Vardel"},
                                         TextCase{"MixedSeparators", "C:\\a/b\\CONFIG", "Config"},
                                         TextCase{"LeadingDotGivesEmpty", "/opt/.hidden", ""}),
                         test::CaseName());

class ShownErrorTextOf : public testing::TestWithParam<TextCase> {};

TEST_P(ShownErrorTextOf, Message) {
    EXPECT_EQ(ShownErrorText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShownErrorTextOf,
    testing::Values(TextCase{"Empty", "", ""},
                    TextCase{"Letter", "Stream-Schreibfehler", "Stream-Schreibfehler."},
                    TextCase{"Digit", "range 0 to 65535", "range 0 to 65535."},
                    TextCase{"Colon", "Fehler:", "Fehler:."}, TextCase{"Question", "Why?", "Why?."},
                    TextCase{"Slash", "a/", "a/."}, TextCase{"Period", "Done.", "Done."},
                    TextCase{"Space", "Trailing ", "Trailing "},
                    TextCase{"Apostrophe", "'x'", "'x'"}, TextCase{"Parenthesis", "(x)", "(x)"},
                    TextCase{"Comma", "a,", "a,"}, TextCase{"Hyphen", "a-", "a-"},
                    TextCase{"NonAscii", "gültig ü", "gültig ü."}),
    test::CaseName());

} // namespace
} // namespace vardel
