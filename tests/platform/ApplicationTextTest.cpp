#include "platform/ApplicationText.h"

#include "platform/Exceptions.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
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

struct StartupFailure {
    const char* name;
    std::exception_ptr error;
    std::string expected;
};

class StartupFailureTextOf : public testing::TestWithParam<StartupFailure> {};

TEST_P(StartupFailureTextOf, Error) {
    EXPECT_EQ(StartupFailureText(GetParam().error), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailureTextOf,
    testing::Values(
        StartupFailure{"OurError", std::make_exception_ptr(EWriteError()), "Stream-Schreibfehler"},
        StartupFailure{"StandardError",
                       std::make_exception_ptr(std::runtime_error("the window cannot be created")),
                       "the window cannot be created"},
        StartupFailure{"NoText", std::make_exception_ptr(42),
                       "The program could not start: an unknown error ended its start-up"},
        StartupFailure{"SilentAbort", std::make_exception_ptr(EAbort()),
                       "The program could not start: an unknown error ended its start-up"}),
    test::CaseName());

} // namespace
} // namespace vardel
