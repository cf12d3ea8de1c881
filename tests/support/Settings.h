#pragma once

#include "config/ControllerSettings.h"

namespace vardel::test {

// The window's initial settings: bipolar driver, simultaneous homing, 16 bit; both axes 1.8
// degrees, half step, 0 revolutions, angle 360, acceleration 100.
inline TControllerSettings InitialSettings() {
    const TAxisSettings axis{.FullStepIndex = 2,
                             .StepModeIndex = 1,
                             .Revolutions = 0,
                             .Angle = 360,
                             .Acceleration = 100};
    return {.DriverIndex = 0, .HomingIndex = 0, .ResolutionIndex = 1, .X = axis, .Y = axis};
}

} // namespace vardel::test
