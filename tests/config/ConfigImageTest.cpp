/*
 * Checks how controller settings are packed into the eight image bytes, and the step count
 * arithmetic behind four of them. Each table row starts from the initial settings, applies one
 * change and compares the whole image, so a change that leaks into another byte fails as well. Two
 * separate tests call StepCount directly with travel that is very large or negative.
 */
#include "config/ConfigImage.h"

#include "support/CaseName.h"
#include "support/Settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vardel {
namespace {

struct ImageCase {
    const char* name;
    std::function<void(TControllerSettings&)> change; // applied to the initial settings
    TConfigImage image;
};

class BuildConfigImageFrom : public testing::TestWithParam<ImageCase> {};

TEST_P(BuildConfigImageFrom, InitialSettingsChangedBy) {
    auto settings = test::InitialSettings();
    // The change works on this test's own settings object, so a row states only what differs from
    // the initial settings and cannot affect another row.
    GetParam().change(settings);
    EXPECT_EQ(BuildConfigImage(settings), GetParam().image);
}

// Byte 0 is 01, then come the X and Y step counts, high byte first, and the X and Y accelerations
// stored as 255 minus the value: 100 gives 9B. In the last byte, bits 0 and 1 hold the driver,
// bits 2 and 3 the homing and bit 7 the resolution. An index of -1 fills its bits with ones. Steps
// are degrees times microsteps times 10, divided by the full step in tenths of a degree: initially
// 360 x 2 x 10 / 18 = 400, or 0190 hex.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildConfigImageFrom,
    testing::Values(
        ImageCase{"Initial", [](auto&) {}, {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80}},
        ImageCase{"DriverUnipolar",
                  [](auto& s) { s.DriverIndex = 1; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x81}},
        ImageCase{"DriverThree",
                  [](auto& s) { s.DriverIndex = 3; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x83}},
        ImageCase{"DriverNoneIsThree",
                  [](auto& s) { s.DriverIndex = -1; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x83}},
        ImageCase{"HomingYFirst",
                  [](auto& s) { s.HomingIndex = 2; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x88}},
        ImageCase{"HomingNoneIsThree",
                  [](auto& s) { s.HomingIndex = -1; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x8C}},
        ImageCase{"EightBitClearsBit7",
                  [](auto& s) { s.ResolutionIndex = 0; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x00}},
        ImageCase{"ResolutionNoneIsSixteenBit",
                  [](auto& s) { s.ResolutionIndex = -1; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80}},
        ImageCase{"AllFlagsNone",
                  [](auto& s) { s.DriverIndex = s.HomingIndex = s.ResolutionIndex = -1; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x8F}},
        ImageCase{"SevenPointFiveHalfStep",
                  [](auto& s) { s.X.FullStepIndex = 1; },
                  {0x01, 0x00, 0x60, 0x01, 0x90, 0x9B, 0x9B, 0x80}}, // 96
        ImageCase{"EighteenSixteenthOneRevolution",
                  [](auto& s) {
                      // This assignment replaces the whole axis, so the acceleration is given
                      // again to keep its byte at 9B. The steps are 360 x 16 x 10 / 180 = 320.
                      s.Y = {.FullStepIndex = 0,
                             .StepModeIndex = 4,
                             .Revolutions = 1,
                             .Angle = 0,
                             .Acceleration = 100};
                  },
                  {0x01, 0x01, 0x90, 0x01, 0x40, 0x9B, 0x9B, 0x80}}, // 320
        ImageCase{"EighteenFullStepGivesTwenty",
                  [](auto& s) { s.X.FullStepIndex = 0, s.X.StepModeIndex = 0; },
                  {0x01, 0x00, 0x14, 0x01, 0x90, 0x9B, 0x9B, 0x80}},
        ImageCase{"OneDegreeTruncatesToZero",
                  [](auto& s) { s.X.StepModeIndex = 0, s.X.Angle = 1; },
                  {0x01, 0x00, 0x00, 0x01, 0x90, 0x9B, 0x9B, 0x80}},
        ImageCase{"NoTravel",
                  [](auto& s) { s.X.Angle = 0; },
                  {0x01, 0x00, 0x00, 0x01, 0x90, 0x9B, 0x9B, 0x80}},
        ImageCase{"OneRevolutionSixteenthStep",
                  [](auto& s) { s.X.Revolutions = 1, s.X.Angle = 0, s.X.StepModeIndex = 4; },
                  {0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80}}, // 3200
        ImageCase{"StepListsNoneAreSixteenthAndOnePointEight",
                  [](auto& s) { s.X.FullStepIndex = -1, s.X.StepModeIndex = -1; },
                  {0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80}}, // 3200
        ImageCase{"LargestStepCount",
                  [](auto& s) { // 7.5 degrees, full step: 491513 x 10 / 75 = 65535
                      // The travel is 1365 x 360 + 113 = 491513 degrees; the division leaves a
                      // fraction that is dropped, which lands exactly on the largest value two
                      // bytes can hold.
                      s.X = {.FullStepIndex = 1,
                             .StepModeIndex = 0,
                             .Revolutions = 1365,
                             .Angle = 113,
                             .Acceleration = 100};
                  },
                  {0x01, 0xFF, 0xFF, 0x01, 0x90, 0x9B, 0x9B, 0x80}},
        ImageCase{"AccelerationZeroAndLimit",
                  [](auto& s) { s.X.Acceleration = 0, s.Y.Acceleration = 220; },
                  {0x01, 0x01, 0x90, 0x01, 0x90, 0xFF, 0x23, 0x80}}),
    test::CaseName());

TEST(StepCount, DoesNotOverflowThirtyTwoBits) {
    // The largest 32-bit revolution count, so the product only fits if it is widened before the
    // first multiplication.
    const TAxisSettings axis{.FullStepIndex = 2,
                             .StepModeIndex = 4,
                             .Revolutions = 2147483647,
                             .Angle = 360,
                             .Acceleration = 0};
    // The braces make the first operand 64 bits wide; with plain int the expected value would
    // itself overflow. The travel is 2147483648 turns of 3200 steps each.
    EXPECT_EQ(StepCount(axis), (std::int64_t{2147483647} * 360 + 360) * 16 * 10 / 18);
}

TEST(StepCount, TruncatesNegativeTravelTowardZero) {
    const TAxisSettings axis{
        .FullStepIndex = 2, .StepModeIndex = 0, .Revolutions = 0, .Angle = -1, .Acceleration = 0};
    // Integer division in C++ drops the fraction, so the result is 0; rounding down would give -1.
    EXPECT_EQ(StepCount(axis), 0); // -10 / 18
}

} // namespace
} // namespace vardel
