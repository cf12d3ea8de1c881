/*
 * Converts controller settings to the eight EEPROM bytes and back to codes and numbers.
 * BuildConfigImage splits both step counts into bytes and packs the three selections into one
 * flags byte; DecodeConfigImage undoes the packing, but yields table codes and step counts, not
 * list indexes and travel. The functions share no state and narrow values without a range check,
 * so CheckEncodable must come before building.
 */
#include "ConfigImage.h"

#include "ValueTables.h"
#include "platform/IntConversion.h"

namespace vardel {
namespace {

// The cast drops everything above bit 15: 0x12345 would give 0x23, so the value must already lie
// in 0..kMaxStepCount.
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

std::int32_t Word(std::uint8_t high, std::uint8_t low) {
    return high * 256 + low;
}

} // namespace

std::int64_t StepCount(const TAxisSettings& axis) {
    const std::int64_t travel = std::int64_t{axis.Revolutions} * 360 + axis.Angle;
    // Multiplying before the division keeps the fraction until the end: one revolution with
    // step-mode code 1 and full-step code 18 gives 360 * 1 * 10 / 18 = 200.
    const std::int64_t product = travel * kStepModeTable.CodeOf(axis.StepModeIndex) * 10;
    return product / kFullStepTable.CodeOf(axis.FullStepIndex);
}

std::uint8_t FlagsByte(const TControllerSettings& settings) {
    // The sum acts as a bitwise OR only while the codes stay within their fields: 2, 1 and 1 give
    // 2 + 4 + 128 = 134, while a driver code of 4 would spill into the homing bits.
    return static_cast<std::uint8_t>(kDriverTable.CodeOf(settings.DriverIndex) +
                                     4 * kHomingTable.CodeOf(settings.HomingIndex) +
                                     128 * kResolutionTable.CodeOf(settings.ResolutionIndex));
}

TConfigImage BuildConfigImage(const TControllerSettings& settings) {
    const std::int64_t xSteps = StepCount(settings.X);
    const std::int64_t ySteps = StepCount(settings.Y);
    return {
        kImageMarker,
        HighByte(xSteps),
        LowByte(xSteps),
        HighByte(ySteps),
        LowByte(ySteps),
        AccelerationByte(settings.X.Acceleration),
        AccelerationByte(settings.Y.Acceleration),
        FlagsByte(settings),
    };
}

TImageContents DecodeConfigImage(const TConfigImage& image) {
    const std::uint8_t flags = image[7];
    return {
        .DriverCode = flags & 0x03,
        .HomingCode = (flags >> 2) & 0x03,
        .ResolutionBit = flags >> 7,
        .UnusedFlags = static_cast<std::uint8_t>(flags & 0x70),
        .XSteps = Word(image[1], image[2]),
        .YSteps = Word(image[3], image[4]),
        .XAcceleration = 255 - image[5],
        .YAcceleration = 255 - image[6],
    };
}

std::vector<std::string> UnwrittenValues(const TImageContents& contents) {
    std::vector<std::string> notes;
    const auto checkAcceleration = [&notes](const char* axis, std::int32_t acceleration) {
        // Stored bytes below 35 decode to more than 220, for example 0 to 255.
        if (acceleration > kMaxAcceleration) {
            notes.push_back(std::string(axis) + ": the acceleration " +
                            std::to_string(acceleration) + " is above " +
                            std::to_string(kMaxAcceleration) + ", which the window never writes");
        }
    };
    checkAcceleration("X-Axis", contents.XAcceleration);
    checkAcceleration("Y-Axis", contents.YAcceleration);
    if (contents.UnusedFlags != 0) {
        notes.push_back("the flags byte has bits 4 to 6 set (" + IntToHex(contents.UnusedFlags, 2) +
                        "), which the window never writes");
    }
    return notes;
}

} // namespace vardel
