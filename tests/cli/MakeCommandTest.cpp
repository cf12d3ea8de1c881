// vardel-eep make: the window's Generate command driven by options.
#include "ToolRun.h"
#include "platform/PathText.h"
#include "support/CaseName.h"
#include "support/SaveErrors.h"
#include "support/SystemTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vardel {
namespace {

constexpr auto kPreviousFile = ":0800000001000000000000FFF8\r\n:00000001FF\r\n";
constexpr auto kInitialRecord = ":0800000001019001909B9B801F";

using test::FileOf;

class Make : public testing::Test {
protected:
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.Path()};

    static test::ToolResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "make");
        return test::RunTool(arguments);
    }
};

struct MakeCase {
    const char* name;
    std::vector<std::string> arguments; // after "make"
    int exitCode;
    std::optional<std::string> dataRecord; // the file written, or none: the old file stays
    std::string errors{};                  // standard error, whole; of a usage error a part
};

class MakeRun : public Make, public testing::WithParamInterface<MakeCase> {};

TEST_P(MakeRun, Table) {
    test::WriteFile(dir.Path() / "config.eep", kPreviousFile);
    const auto [exitCode, out, err] = Run(GetParam().arguments);
    EXPECT_EQ(exitCode, GetParam().exitCode);
    EXPECT_EQ(test::ReadFile(dir.Path() / "config.eep"),
              GetParam().dataRecord ? FileOf(*GetParam().dataRecord) : kPreviousFile);
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
    EXPECT_EQ(out, "");
    if (GetParam().exitCode == 2) {
        // A usage error is one line with a hint.
        EXPECT_TRUE(err.starts_with("vardel-eep: ")) << err;
        EXPECT_NE(err.find(" --help')\n"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(GetParam().errors), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, GetParam().errors);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MakeRun,
    testing::Values(
        MakeCase{"Defaults", {}, 0, kInitialRecord},
        MakeCase{
            "DriverByFullText", {"--driver", "STP/DIR + PWM"}, 0, ":0800000001019001909B9B831C"},
        MakeCase{
            "DriverByPrefixAnyCase", {"--driver", "stp/dir ["}, 0, ":0800000001019001909B9B821D"},
        MakeCase{"DriverBlanksCollapsed",
                 {"--driver", "  stp/dir   + "},
                 0,
                 ":0800000001019001909B9B831C"},
        MakeCase{
            "DriverByOnlyEntryStartingSo", {"--driver", "U"}, 0, ":0800000001019001909B9B811E"},
        MakeCase{"DriverListBlanksCollapsed", {"--driver=bipolar [l298]"}, 0, kInitialRecord},
        MakeCase{"HomingYFirst", {"--homing", "y"}, 0, ":0800000001019001909B9B8817"},
        MakeCase{"HomingXFirst", {"--homing", " X AXIS "}, 0, ":0800000001019001909B9B841B"},
        MakeCase{"ResolutionEight", {"--resolution", "8"}, 0, ":0800000001019001909B9B009F"},
        MakeCase{
            "FullStepByWholeText", {"--x-full-step", "18.0"}, 0, ":0800000001002801909B9B8088"},
        // A text equal to an entry is that entry, even where it begins another too.
        MakeCase{"FullStepEqualToAnEntry", {"--x-full-step", "1.8"}, 0, kInitialRecord},
        MakeCase{
            "FullStepSevenAndAHalf", {"--x-full-step", "7.5"}, 0, ":0800000001006001909B9B8050"},
        MakeCase{"ModeSixteenth", {"--x-mode", "1/16"}, 0, ":08000000010C8001909B9B8024"},
        MakeCase{"ModeQuarter", {"--x-mode", "1/4"}, 0, ":0800000001032001909B9B808D"},
        MakeCase{"YModeFull", {"--y-mode", "FULL"}, 0, ":0800000001019000C89B9B80E8"},
        MakeCase{"DriverMiss",
                 {"--driver", "L298"},
                 2,
                 std::nullopt,
                 "--driver: \"L298\" is none of \"bipolar [L298]\", \"unipolar [ULN2803]\", "
                 "\"STP/DIR [A4988]\" and \"STP/DIR + PWM\" ("},
        // A text that begins several entries picks none: the user is shown which it could mean.
        MakeCase{"DriverAmbiguous",
                 {"--driver", "stp"},
                 2,
                 std::nullopt,
                 "--driver: \"stp\" could mean \"STP/DIR [A4988]\" or \"STP/DIR + PWM\"; give "
                 "more of the entry"},
        MakeCase{"DriverAmbiguousWithoutItsTail",
                 {"--driver", "STP/DIR"},
                 2,
                 std::nullopt,
                 "could mean"},
        MakeCase{"FullStepAmbiguous",
                 {"--x-full-step", "1"},
                 2,
                 std::nullopt,
                 "--x-full-step: \"1\" could mean \"18.0\" or \"1.8\""},
        MakeCase{"ModeAmbiguous",
                 {"--x-mode", "1"},
                 2,
                 std::nullopt,
                 "\"1/4 step\", \"1/8 step\" or \"1/16 step\""},
        MakeCase{"HomingEmpty", {"--homing", ""}, 2, std::nullopt},
        MakeCase{"ModeBlanksOnly", {"--y-mode", "   "}, 2, std::nullopt},
        MakeCase{"FullStepMiss", {"--y-full-step", "0.9"}, 2, std::nullopt}),
    test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Numbers, MakeRun,
    testing::Values(
        MakeCase{"LeadingSpace", {"--x-acceleration", " 42"}, 0, ":080000000101900190D59B80E5"},
        MakeCase{"PlusSign", {"--x-acceleration", "+7"}, 0, ":080000000101900190F89B80C2"},
        MakeCase{"DollarHex", {"--x-acceleration", "$1F"}, 0, ":080000000101900190E09B80DA"},
        MakeCase{"ZeroXHex", {"--x-acceleration", "0x10"}, 0, ":080000000101900190EF9B80CB"},
        MakeCase{"Revolutions", {"--y-revolutions", "16"}, 0, ":080000000101901A909B9B8006"},
        MakeCase{"NotAnInteger",
                 {"--x-revolutions", "abc"},
                 1,
                 std::nullopt,
                 "vardel-eep: 'abc' ist kein gültiger Integerwert.\n"},
        MakeCase{"TrailingSpace",
                 {"--y-acceleration", "42 "},
                 1,
                 std::nullopt,
                 "vardel-eep: '42 ' ist kein gültiger Integerwert.\n"},
        MakeCase{"Empty",
                 {"--x-angle", ""},
                 1,
                 std::nullopt,
                 "vardel-eep: '' ist kein gültiger Integerwert.\n"},
        MakeCase{
            "NegativeAngleGivesNegativeSteps",
            {"--x-angle", "-5"},
            1,
            std::nullopt,
            "vardel-eep: X-Axis: the step count -5 is outside the allowed range 0 to 65535.\n"},
        MakeCase{"StepCountTooLarge",
                 {"--y-revolutions", "20", "--y-mode", "1/16"},
                 1,
                 std::nullopt,
                 "vardel-eep: Y-Axis: the step count 67200 is outside the allowed range 0 to "
                 "65535.\n"},
        MakeCase{
            "NegativeAcceleration",
            {"--x-acceleration=-1"},
            1,
            std::nullopt,
            "vardel-eep: X-Axis: the acceleration -1 is outside the allowed range 0 to 220.\n"},
        // The checks run in the window's order: the X angle is clamped before Edit1 fails.
        MakeCase{"ClampReportedBeforeLaterFailure",
                 {"--x-angle", "361", "--x-revolutions", "x"},
                 1,
                 std::nullopt,
                 "vardel-eep: warning: X-Axis: the angle 361 is above its limit 360; 360 is used\n"
                 "vardel-eep: 'x' ist kein gültiger Integerwert.\n"}),
    test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Clamps, MakeRun,
    testing::Values(
        MakeCase{
            "AngleAboveLimit",
            {"--x-angle", "361"},
            0,
            kInitialRecord,
            "vardel-eep: warning: X-Axis: the angle 361 is above its limit 360; 360 is used\n"},
        MakeCase{"AccelerationAboveLimitAsHex",
                 {"--y-acceleration", "$1F4"},
                 0,
                 ":0800000001019001909B238097",
                 "vardel-eep: warning: Y-Axis: the acceleration $1F4 is above its limit 220; 220 "
                 "is used\n"},
        MakeCase{"AtTheLimitsNothingToReport",
                 {"--y-acceleration", "220", "--y-angle", "360"},
                 0,
                 ":0800000001019001909B238097"}),
    test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Usage, MakeRun,
    testing::Values(
        MakeCase{
            "UnknownOption", {"--z-angle", "1"}, 2, std::nullopt, "there is no option --z-angle"},
        MakeCase{"MisspeltOption",
                 {"--drvier", "stp"},
                 2,
                 std::nullopt,
                 "there is no option --drvier; did you mean --driver?"},
        MakeCase{"MisspeltOptionWithValue",
                 {"--x-acceleraton=5"},
                 2,
                 std::nullopt,
                 "there is no option --x-acceleraton; did you mean --x-acceleration?"},
        MakeCase{"MissingValue", {"--x-angle"}, 2, std::nullopt},
        MakeCase{"StrayArgument", {"config.eep"}, 2, std::nullopt, "'config.eep' was not expected"},
        MakeCase{"RepeatedOption",
                 {"--driver", "u", "--driver", "b"},
                 2,
                 std::nullopt,
                 "--driver is given more than once; give it once"},
        MakeCase{"RepeatedUnderItsOtherName",
                 {"-o", "a.eep", "--output=b.eep"},
                 2,
                 std::nullopt,
                 "--output is given more than once (also as -o)"}),
    test::CaseName());

// "--name=" with nothing after it gives the option the empty text; it never takes the next
// argument as its value.
INSTANTIATE_TEST_SUITE_P(
    EmptyValues, MakeRun,
    testing::Values(
        MakeCase{"NumberBeforeAnother",
                 {"--x-revolutions=", "--x-angle=5"},
                 1,
                 std::nullopt,
                 "vardel-eep: '' ist kein gültiger Integerwert.\n"},
        MakeCase{"NumberBeforeAValue",
                 {"--x-acceleration=", "7"},
                 2,
                 std::nullopt,
                 "'7' was not expected here"},
        MakeCase{"NumberLast",
                 {"--x-angle=5", "--y-revolutions="},
                 1,
                 std::nullopt,
                 "vardel-eep: '' ist kein gültiger Integerwert.\n"},
        MakeCase{"TextBeforeAnother",
                 {"--driver=", "--homing", "x"},
                 2,
                 std::nullopt,
                 "--driver: \"\" is none of"},
        MakeCase{"TextLast", {"--x-mode="}, 2, std::nullopt, "--x-mode: \"\" is none of"},
        MakeCase{
            "Output", {"--output=", "--x-angle", "5"}, 2, std::nullopt, "--output: no file name"},
        MakeCase{"OutputLast", {"--output="}, 2, std::nullopt, "no file name"},
        MakeCase{"OutputGivenEmpty", {"-o", ""}, 2, std::nullopt, "no file name"},
        MakeCase{"AfterTheEndOfOptions",
                 {"--", "--x-angle="},
                 2,
                 std::nullopt,
                 "'--x-angle=' was not expected here"}),
    test::CaseName());

TEST_F(Make, ToStandardOutputWritesExactlyTheFileAndNoFile) {
    const auto result = Run({"-o", "-", "--homing", "y"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, FileOf(":0800000001019001909B9B8817"));
    EXPECT_EQ(result.out.size(), 42U);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::ListDirectory(dir.Path()), "");
}

TEST_F(Make, ToStandardOutputRefusedWritesNothing) {
    const auto result = Run({"--output", "-", "--x-angle", "a"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
}

TEST_F(Make, OutputNamesTheFile) {
    create_directory(dir.Path() / "boards");
    EXPECT_EQ(Run({"--output", "boards/x.eep"}).exitCode, 0);
    EXPECT_EQ(test::ReadFile(dir.Path() / "boards" / "x.eep"), FileOf(kInitialRecord));
    EXPECT_EQ(test::ListDirectory(dir.Path()), "boards");
}

TEST_F(Make, OutputThatCannotBeCreatedIsRefusedWithTheWindowsMessage) {
    create_directory(dir.Path() / "config.eep");
    const auto result = Run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vardel-eep: Datei \"" + PathText(dir.Path() / "config.eep") +
                              "\" kann nicht erstellt werden. " + test::kDirectoryInTheWayText +
                              ".\n");
    EXPECT_TRUE(is_directory(dir.Path() / "config.eep"));
}

} // namespace
} // namespace vardel
