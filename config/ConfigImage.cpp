#include "ConfigImage.h"

#include "ValueTables.h"

namespace vardel {
namespace {

std::uint8_t HighByte(std::int64_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}
std::uint8_t LowByte(std::int64_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// The acceleration is stored inverted: 0 becomes FF, the limit 220 becomes 23.
std::uint8_t AccelerationByte(std::int32_t acceleration) {
    return static_cast<std::uint8_t>(255 - acceleration);
}

} // namespace

std::int64_t StepCount(const TAxisSettings& axis) {
    const std::int64_t travel = std::int64_t{axis.Revolutions} * 360 + axis.Angle;
    const std::int64_t product = travel * kStepModeTable.CodeOf(axis.StepModeIndex) * 10;
    return product / kFullStepTable.CodeOf(axis.FullStepIndex);
}

std::uint8_t FlagsByte(const TControllerSettings& settings) {
    return static_cast<std::uint8_t>(kDriverTable.CodeOf(settings.DriverIndex) +
                                     4 * kHomingTable.CodeOf(settings.HomingIndex) +
                                     128 * kResolutionTable.CodeOf(settings.ResolutionIndex));
}

TConfigImage BuildConfigImage(const TControllerSettings& settings) {
    const std::int64_t xSteps = StepCount(settings.X);
    const std::int64_t ySteps = StepCount(settings.Y);
    return {
        0x01,
        HighByte(xSteps),
        LowByte(xSteps),
        HighByte(ySteps),
        LowByte(ySteps),
        AccelerationByte(settings.X.Acceleration),
        AccelerationByte(settings.Y.Acceleration),
        FlagsByte(settings),
    };
}

} // namespace vardel
