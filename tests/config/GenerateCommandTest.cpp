/*
 * Runs the generate command against fake form controls and checks its effects on the entries, the
 * line buffer and config.eep in a temporary directory. The expected order is: check and clamp the
 * four limited entries, convert the revolutions, check the ranges, fill the line buffer, then
 * save. Effects of earlier steps remain when a later one throws, and the failure tests use this to
 * show how far a run got. Several tests run the command twice on one window, so the second run
 * starts from the entries the first one left.
 */
#include "config/GenerateCommand.h"

#include "config/EncodableCheck.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"
#include "support/CaseName.h"
#include "support/FakeControls.h"
#include "support/SaveErrors.h"
#include "support/SystemTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vardel {
namespace {

using test::FakeEntry;
using test::FakeWindow;

constexpr auto kInitialFile = ":0800000001019001909B9B801F\r\n:00000001FF\r\n";
// A valid file whose data differs from anything these tests generate, so it shows whether a run
// replaced the file or left it alone.
constexpr auto kPreviousFile = ":0800000001000000000000FFF8\r\n:00000001FF\r\n";

class GenerateCommand : public testing::Test {
protected:
    test::TempDir dir;
    // Must stay below dir: members are built in the order of declaration, and this one needs dir's
    // path. They are destroyed in reverse, so this object goes before the directory does. The
    // command is given no path, so the working directory decides where config.eep lands.
    test::WorkingDirectory cwd{dir.Path()};
    FakeWindow window;

    [[nodiscard]] std::string File() const { return test::ReadFile(dir.Path() / "config.eep"); }
    [[nodiscard]] bool FileExists() const { return exists(dir.Path() / "config.eep"); }
    void Run() { RunGenerateCommand(window.Controls()); }
};

TEST_F(GenerateCommand, InitialSettingsWriteTheReferenceFile) {
    Run();
    EXPECT_EQ(File(), kInitialFile);
    // The data record has 27 characters and the end record 11, each followed by two line-end
    // characters: 29 + 13 = 42.
    EXPECT_EQ(File().size(), 42U);
    for (const FakeEntry* entry :
         {&window.xAngle, &window.xAcceleration, &window.yAngle, &window.yAcceleration}) {
        // An entry's color is empty until the command sets it, so clWindow shows that the check
        // ran and found the value within its limit.
        EXPECT_EQ(entry->color, TColor::clWindow);
    }
    EXPECT_EQ(window.xAngle.text, "360");
    EXPECT_EQ(window.memo.Lines(),
              (std::vector<std::string>{":0800000001019001909B9B801F", ":00000001FF"}));
    // The listing must name nothing else, so a save may not leave a helper file behind.
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

struct ClampCase {
    const char* name;
    // A pointer to member lets the static table pick an entry before any window exists; the test
    // applies it to its own window.
    FakeEntry FakeWindow::*entry;
    const char* entered;
    // Equals the entered text unless the value was clamped.
    const char* shown;
    TColor color;
    const char* dataRecord;
};

class GenerateCommandChecks : public GenerateCommand,
                              public testing::WithParamInterface<ClampCase> {};

TEST_P(GenerateCommandChecks, Entry) {
    FakeEntry& entry = window.*GetParam().entry;
    entry.text = GetParam().entered;
    Run();
    // Only a clamped entry is rewritten: " 42" keeps its leading space although it is read as 42.
    EXPECT_EQ(entry.text, GetParam().shown);
    EXPECT_EQ(entry.color, GetParam().color);
    EXPECT_EQ(File(), std::string(GetParam().dataRecord) + "\r\n:00000001FF\r\n");
}

// The limits are 360 for angles and 220 for accelerations, and the limit itself is not marked red.
// An angle of 90 gives 90 x 2 x 10 / 18 = 100 steps, or 0064 hex. An acceleration of 220 is stored
// as 255 - 220 = 35, or 23 hex. "$200" is read as hex, so its 512 is over the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, GenerateCommandChecks,
    testing::Values(ClampCase{"XAngleAboveLimit", &FakeWindow::xAngle, "361", "360", TColor::clRed,
                              ":0800000001019001909B9B801F"},
                    ClampCase{"XAngleAtLimit", &FakeWindow::xAngle, "360", "360", TColor::clWindow,
                              ":0800000001019001909B9B801F"},
                    ClampCase{"XAngleHuge", &FakeWindow::xAngle, "2147483647", "360", TColor::clRed,
                              ":0800000001019001909B9B801F"},
                    ClampCase{"XAngleBelowLimit", &FakeWindow::xAngle, "90", "90", TColor::clWindow,
                              ":0800000001006401909B9B804C"},
                    ClampCase{"XAccelerationAboveLimit", &FakeWindow::xAcceleration, "221", "220",
                              TColor::clRed, ":080000000101900190239B8097"},
                    ClampCase{"XAccelerationAtLimit", &FakeWindow::xAcceleration, "220", "220",
                              TColor::clWindow, ":080000000101900190239B8097"},
                    ClampCase{"YAngleAboveLimit", &FakeWindow::yAngle, "400", "360", TColor::clRed,
                              ":0800000001019001909B9B801F"},
                    ClampCase{"YAccelerationAboveLimit", &FakeWindow::yAcceleration, "500", "220",
                              TColor::clRed, ":0800000001019001909B238097"},
                    ClampCase{"PastedLeadingSpaceAccepted", &FakeWindow::xAcceleration, " 42",
                              " 42", TColor::clWindow, ":080000000101900190D59B80E5"},
                    ClampCase{"PastedHexAngleClamped", &FakeWindow::yAngle, "$200", "360",
                              TColor::clRed, ":0800000001019001909B9B801F"}),
    test::CaseName());

TEST_F(GenerateCommand, NegativeAngleIsNeitherClampedNorMarked) {
    // The clamp looks at the upper limit only. The single revolution keeps the total travel
    // positive; without it the step count would be -200 and the range check would refuse it.
    window.xRevolutions.text = "1";
    window.xAngle.text = "-180"; // 180 degrees: 200 half steps
    Run();
    EXPECT_EQ(window.xAngle.text, "-180");
    EXPECT_EQ(window.xAngle.color, TColor::clWindow);
    EXPECT_EQ(File(), ":080000000100C801909B9B80E8\r\n:00000001FF\r\n");
}

TEST_F(GenerateCommand, RedEntryTurnsBackOnNextRun) {
    window.xAcceleration.text = "999";
    Run();
    // Asserted first, because the color after the second run says nothing unless the first run
    // turned the entry red.
    ASSERT_EQ(window.xAcceleration.color, TColor::clRed);
    // The first run left "220" in the entry, which is at the limit and no longer over it.
    Run();
    EXPECT_EQ(window.xAcceleration.text, "220");
    EXPECT_EQ(window.xAcceleration.color, TColor::clWindow);
}

TEST_F(GenerateCommand, SecondRunReplacesTheFile) {
    // Longer than the file the command writes, so an overwrite that does not cut off the old end
    // would leave the junk visible.
    test::WriteFile(dir.Path() / "config.eep", std::string(kPreviousFile) + "trailing junk\r\n");
    Run();
    // Changes the output to an acceleration byte of 23, so the file of the second run can be told
    // from that of the first.
    window.yAcceleration.text = "500";
    Run();
    EXPECT_EQ(File(), ":0800000001019001909B238097\r\n:00000001FF\r\n");
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

// What a failing run must and must not have done by the time it stops.
struct FailureCase {
    const char* name;
    // Runs after the over-limit values are entered, so it can replace one of them with the text
    // that makes the run fail.
    std::function<void(FakeWindow&)> setup;
    const char* message;
    // An entry that fails to convert does not count as checked, since the error comes before its
    // color is set.
    std::size_t checksRun; // of X angle, X acceleration, Y angle, Y acceleration, in this order
};

class GenerateCommandFails : public GenerateCommand,
                             public testing::WithParamInterface<FailureCase> {};

TEST_P(GenerateCommandFails, LeavingEarlierEffectsAndNoFile) {
    test::WriteFile(dir.Path() / "config.eep", kPreviousFile);
    // Over-limit values show whether a check ran before the failure.
    window.xAngle.text = "361";
    window.xAcceleration.text = "221";
    window.yAngle.text = "361";
    window.yAcceleration.text = "221";
    GetParam().setup(window);
    // Must follow the order in which the command checks the entries, as checksRun is compared with
    // the index in this list.
    const std::vector<FakeEntry*> checked{&window.xAngle, &window.xAcceleration, &window.yAngle,
                                          &window.yAcceleration};
    // Taken after the setup, so it holds the faulty text as well, which must still be in its entry
    // afterwards.
    std::vector<std::string> before;
    before.reserve(checked.size());
    for (const FakeEntry* entry : checked) {
        before.push_back(entry->text);
    }

    try {
        Run();
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), GetParam().message);
    }

    for (std::size_t i = 0; i < checked.size(); ++i) {
        SCOPED_TRACE(i);
        // From the first unchecked entry on, neither color nor text may have changed, even where
        // the value is over its limit.
        if (i >= GetParam().checksRun) {
            EXPECT_EQ(checked[i]->color, std::nullopt);
            EXPECT_EQ(checked[i]->text, before[i]);
        } else if (before[i] == "361" || before[i] == "221") {
            EXPECT_EQ(checked[i]->color, TColor::clRed);
            EXPECT_EQ(checked[i]->text, before[i] == "361" ? "360" : "220");
        } else {
            // Reached for a value that passes the upper limit, such as the acceleration "-1": it
            // is marked as good here and refused only later by the range check.
            EXPECT_EQ(checked[i]->color, TColor::clWindow);
            EXPECT_EQ(checked[i]->text, before[i]);
        }
    }
    // "Memo1" is the text the fake buffer starts with, so none of these failures may reach the
    // step that fills it.
    EXPECT_EQ(window.memo.Lines(), std::vector<std::string>{"Memo1"});
    EXPECT_EQ(File(), kPreviousFile);
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

// The revolutions are converted after all four checks, hence the count of 4. A leading space is
// accepted elsewhere, but a trailing space or a leading tab is not. The step count of 67200 comes
// from the clamped angle: (20 x 360 + 360) x 16 x 10 / 18; the entered 361 would have given 67208.
INSTANTIATE_TEST_SUITE_P(
    Table, GenerateCommandFails,
    testing::Values(
        FailureCase{"XAngleEmpty", [](auto& w) { w.xAngle.text = ""; },
                    "'' ist kein gültiger Integerwert", 0},
        FailureCase{"XAccelerationTrailingSpace", [](auto& w) { w.xAcceleration.text = "42 "; },
                    "'42 ' ist kein gültiger Integerwert", 1},
        FailureCase{"YAnglePastedText", [](auto& w) { w.yAngle.text = "abc"; },
                    "'abc' ist kein gültiger Integerwert", 2},
        FailureCase{"YAccelerationTooBig", [](auto& w) { w.yAcceleration.text = "99999999999"; },
                    "'99999999999' ist kein gültiger Integerwert", 3},
        FailureCase{"XRevolutionsEmpty", [](auto& w) { w.xRevolutions.text = ""; },
                    "'' ist kein gültiger Integerwert", 4},
        FailureCase{"YRevolutionsTab", [](auto& w) { w.yRevolutions.text = "\t1"; },
                    "'\t1' ist kein gültiger Integerwert", 4},
        FailureCase{"StepCountTooLarge",
                    [](auto& w) { w.yRevolutions.text = "20", w.yStepMode.index = 4; },
                    "Y-Axis: the step count 67200 is outside the allowed range 0 to 65535", 4},
        FailureCase{"NegativeAcceleration", [](auto& w) { w.xAcceleration.text = "-1"; },
                    "X-Axis: the acceleration -1 is outside the allowed range 0 to 220", 4}),
    test::CaseName());

TEST_F(GenerateCommand, FailedSaveKeepsTheLinesInTheBuffer) {
    // A directory under the file's name makes the save fail, while all the steps before it
    // succeed.
    create_directory(dir.Path() / "config.eep");
    window.xAngle.text = "361";
    try {
        Run();
        FAIL() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), "Datei \"" + PathText(dir.Path() / "config.eep") +
                                       "\" kann nicht erstellt werden. " +
                                       test::kDirectoryInTheWayText);
    }
    // The clamp, the color and the buffer are not rolled back when the save throws.
    EXPECT_EQ(window.xAngle.text, "360");
    EXPECT_EQ(window.xAngle.color, TColor::clRed);
    EXPECT_EQ(window.memo.Lines(),
              (std::vector<std::string>{":0800000001019001909B9B801F", ":00000001FF"}));
    EXPECT_TRUE(is_directory(dir.Path() / "config.eep"));
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

} // namespace
} // namespace vardel
