#pragma once

#include "ConfigImage.h"

#include <string>
#include <vector>

namespace vardel {

// One setting a configuration image holds, named as the form names it: {"Driver",
// "bipolar [L298] (code 0)"}, {"X-Axis", "2400 steps, acceleration 100"}.
struct TImageSetting {
    std::string Name;
    std::string Value;
    bool operator==(const TImageSetting&) const = default;
};

// The image's settings in the form's order: driver, homing, resolution, then each axis.
std::vector<TImageSetting> ImageSettings(const TConfigImage& image);

// The settings as lines: "Driver: bipolar [L298] (code 0)".
std::string ImageSettingsText(const TConfigImage& image);

// What differs from `before` to `after`, a line for each setting that changed: "X-Axis: 2400 →
// 400 steps", "Driver: bipolar [L298] → STP/DIR [A4988]". None when both hold the same.
std::vector<std::string> ImageChanges(const TConfigImage& before, const TConfigImage& after);

} // namespace vardel
