// An image's settings in the form's names, and what changed from one image to another, as the
// Board dialog shows them before and after a write.
#include "config/ImageSettings.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardel {
namespace {

// Driver bipolar, homing simultaneous, 8 bit; X 400 steps, Y 400 steps, both acceleration 100.
constexpr TConfigImage kFourHundred{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x00};

TEST(ImageSettings, NameEachSettingAsTheFormDoes) {
    EXPECT_EQ(ImageSettingsText({0x01, 0x09, 0x60, 0x01, 0x90, 0x9B, 0xCD, 0x86}),
              "Driver: STP/DIR [A4988] (code 2)\n"
              "Homing: X axis first (code 1)\n"
              "Resolution: 16 bit (code 1)\n"
              "X-Axis: 2400 steps, acceleration 100\n"
              "Y-Axis: 400 steps, acceleration 50\n");
    // The list's padding is no part of the entry's name; a code no entry has is named by number.
    const auto settings = ImageSettings({0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x0C});
    EXPECT_EQ(settings[0], (TImageSetting{"Driver", "bipolar [L298] (code 0)"}));
    EXPECT_EQ(settings[1], (TImageSetting{"Homing", "code 3 (no entry of the list)"}));
    EXPECT_EQ(settings[2], (TImageSetting{"Resolution", "8 bit (code 0)"}));
}

struct ChangeCase {
    const char* name;
    TConfigImage after;
    std::vector<std::string> changes;
};

class ImageChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(ImageChange, NamesEachSettingThatDiffers) {
    EXPECT_EQ(ImageChanges(kFourHundred, GetParam().after), GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageChange,
    testing::Values(ChangeCase{"Same", kFourHundred, {}},
                    ChangeCase{"Steps",
                               {0x01, 0x09, 0x60, 0x01, 0x90, 0x9B, 0x9B, 0x00},
                               {"X-Axis: 400 \u2192 2400 steps"}},
                    ChangeCase{"AccelerationAndDriver",
                               {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0xCD, 0x02},
                               {"Driver: bipolar [L298] \u2192 STP/DIR [A4988]",
                                "Y-Axis acceleration: 100 \u2192 50"}},
                    ChangeCase{"EveryList",
                               {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x85},
                               {"Driver: bipolar [L298] \u2192 unipolar [ULN2803]",
                                "Homing: simultaneous \u2192 X axis first",
                                "Resolution: 8 bit \u2192 16 bit"}},
                    // Bits no setting of the window writes still change what the controller reads.
                    ChangeCase{"UnusedFlagBits",
                               {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x10},
                               {"Flags byte, bits 4 to 6: 00 \u2192 10"}}),
    test::CaseName());

} // namespace
} // namespace vardel
