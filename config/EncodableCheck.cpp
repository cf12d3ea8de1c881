/*
 * Rejects settings whose step count or acceleration would be cut off when narrowed to image bytes.
 * X is checked before Y, and the first violation throws, so one call reports one fault.
 */
#include "EncodableCheck.h"

#include "ConfigImage.h"

#include <string>

namespace vardel {
namespace {

void CheckRange(const char* axisName, const char* quantity, std::int64_t value, std::int64_t max) {
    if (value < 0 || value > max) {
        throw ERangeError(std::string(axisName) + ": the " + quantity + " " +
                          std::to_string(value) + " is outside the allowed range 0 to " +
                          std::to_string(max));
    }
}

void CheckAxis(const char* axisName, const TAxisSettings& axis) {
    // The count is still 64 bits wide here, so 65536 is caught instead of wrapping to 0.
    CheckRange(axisName, "step count", StepCount(axis), kMaxStepCount);
    CheckRange(axisName, "acceleration", axis.Acceleration, kMaxAcceleration);
}

} // namespace

void CheckEncodable(const TControllerSettings& settings) {
    CheckAxis("X-Axis", settings.X);
    CheckAxis("Y-Axis", settings.Y);
}

} // namespace vardel
