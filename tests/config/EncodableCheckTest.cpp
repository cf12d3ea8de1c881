/*
 * Checks which settings are accepted for encoding and the exact message for those that are
 * refused. Each row changes the initial settings and runs CheckEncodable once: an empty message
 * expects no exception, any other text expects an ERangeError that names the axis, the value and
 * the allowed range.
 */
#include "config/EncodableCheck.h"

#include "support/CaseName.h"
#include "support/Settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vardel {
namespace {

struct RangeCase {
    const char* name;
    std::function<void(TControllerSettings&)> change; // applied to the initial settings
    const char* message;                              // empty: accepted
};

class CheckEncodableOn : public testing::TestWithParam<RangeCase> {};

TEST_P(CheckEncodableOn, InitialSettingsChangedBy) {
    auto settings = test::InitialSettings();
    GetParam().change(settings);
    const std::string expected = GetParam().message;
    if (expected.empty()) {
        EXPECT_NO_THROW(CheckEncodable(settings));
        return;
    }
    try {
        CheckEncodable(settings);
        // FAIL records the failure and returns from the test, so the handler below is reached only
        // through a thrown ERangeError.
        FAIL() << "accepted";
    } catch (const ERangeError& error) {
        EXPECT_EQ(error.Message(), expected);
    }
}

// Both ends of each range are allowed. The Y axis at 20 revolutions keeps its initial angle of
// 360, so 7560 x 16 x 10 / 18 = 67200. With -2 revolutions the travel is -720 + 360 = -360
// degrees, which is -400 half steps. In the last row both axes are wrong, and the X acceleration
// is reported before the Y step count.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckEncodableOn,
    testing::Values(
        RangeCase{"Initial", [](auto&) {}, ""},
        RangeCase{"LargestStepCount",
                  [](auto& s) {
                      // 491513 x 10 / 75 is 65535 once the fraction is dropped, the last count
                      // that is accepted.
                      s.X = {.FullStepIndex = 1,
                             .StepModeIndex = 0,
                             .Revolutions = 1365,
                             .Angle = 113,
                             .Acceleration = 0};
                  },
                  ""},
        RangeCase{"OneStepTooMany",
                  [](auto& s) { // 491520 x 10 / 75 = 65536
                      // The check sees the truncated count, so 120 is the first angle to fail
                      // here: 119 still gives 65535.
                      s.X = {.FullStepIndex = 1,
                             .StepModeIndex = 0,
                             .Revolutions = 1365,
                             .Angle = 120,
                             .Acceleration = 0};
                  },
                  "X-Axis: the step count 65536 is outside the allowed range 0 to 65535"},
        RangeCase{"TwentyRevolutionsSixteenthStep",
                  [](auto& s) { s.Y.Revolutions = 20, s.Y.StepModeIndex = 4; },
                  "Y-Axis: the step count 67200 is outside the allowed range 0 to 65535"},
        RangeCase{"HugeRevolutions", [](auto& s) { s.X.Revolutions = 2147483647; },
                  "X-Axis: the step count 858993459200 is outside the allowed range 0 to 65535"},
        RangeCase{"NegativeStepCount", [](auto& s) { s.Y.Revolutions = -2; },
                  "Y-Axis: the step count -400 is outside the allowed range 0 to 65535"},
        RangeCase{"SmallNegativeTravelTruncatesToZero", // -10 / 18
                  [](auto& s) { s.X.StepModeIndex = 0, s.X.Angle = -1; }, ""},
        RangeCase{"NegativeAcceleration", [](auto& s) { s.X.Acceleration = -1; },
                  "X-Axis: the acceleration -1 is outside the allowed range 0 to 220"},
        RangeCase{"XReportedBeforeY", [](auto& s) { s.X.Acceleration = -5, s.Y.Revolutions = -2; },
                  "X-Axis: the acceleration -5 is outside the allowed range 0 to 220"}),
    test::CaseName());

} // namespace
} // namespace vardel
