#pragma once

#include "ControllerSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vardel {

// The EEPROM configuration image, indexed by EEPROM address:
//   0     always 01
//   1, 2  X step count, high byte first
//   3, 4  Y step count, high byte first
//   5     255 - X acceleration
//   6     255 - Y acceleration
//   7     flags: driver code (bits 0-1), homing code (bits 2-3), 16-bit resolution (bit 7)
using TConfigImage = std::array<std::uint8_t, 8>;

inline constexpr std::int64_t kMaxStepCount = 0xFFFF;

// The travel of the axis in (micro)steps: (revolutions x 360 + angle) x steps per full step x 10
// / full-step angle in tenths of a degree, truncated toward zero. Computed in 64 bits, so that it
// cannot overflow; the image holds it only when it lies in 0..kMaxStepCount.
std::int64_t StepCount(const TAxisSettings& axis);

// The flags byte of the image.
std::uint8_t FlagsByte(const TControllerSettings& settings);

// Expects settings that CheckEncodable accepts.
TConfigImage BuildConfigImage(const TControllerSettings& settings);

inline constexpr std::uint8_t kImageMarker = 0x01; // byte 0 of every configuration image

// What an image holds, field by field: the codes of the flags byte, the step counts and the
// accelerations as they were entered (255 minus the stored byte).
struct TImageContents {
    std::int32_t DriverCode = 0;
    std::int32_t HomingCode = 0;
    std::int32_t ResolutionBit = 0;
    std::uint8_t UnusedFlags = 0; // bits 4-6 of the flags byte, which the image leaves 0
    std::int32_t XSteps = 0;
    std::int32_t YSteps = 0;
    std::int32_t XAcceleration = 0;
    std::int32_t YAcceleration = 0;
};

TImageContents DecodeConfigImage(const TConfigImage& image);

// What the contents hold that the window never writes, one sentence each: an acceleration above
// its limit, flag bits 4 to 6.
std::vector<std::string> UnwrittenValues(const TImageContents& contents);

} // namespace vardel
