#pragma once

#include <cstdint>

namespace vardel {

// Entry limits: a larger entry is replaced by the limit before anything is computed.
inline constexpr std::int32_t kMaxAngle = 360;
inline constexpr std::int32_t kMaxAcceleration = 220;

// The settings of one axis as read from the window. List selections are indexes, -1 for none.
struct TAxisSettings {
    std::int32_t FullStepIndex = -1;
    std::int32_t StepModeIndex = -1;
    std::int32_t Revolutions = 0;  // full revolutions of travel
    std::int32_t Angle = 0;        // further travel in whole degrees, at most kMaxAngle
    std::int32_t Acceleration = 0; // at most kMaxAcceleration
};

struct TControllerSettings {
    std::int32_t DriverIndex = -1;
    std::int32_t HomingIndex = -1;
    std::int32_t ResolutionIndex = -1;
    TAxisSettings X;
    TAxisSettings Y;
};

} // namespace vardel
