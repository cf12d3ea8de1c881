/*
 * Carries the window's entries through clamping, reading, checking and encoding into the line
 * buffer, then to a file. Clamping works through the controls themselves: the limit is written
 * back as text and read again by ReadAxis, so it has to run first.
 */
#include "GenerateCommand.h"

#include "ConfigImage.h"
#include "EncodableCheck.h"
#include "platform/IntConversion.h"

#include <string>

namespace vardel {
namespace {

void ClampEntry(IEntryControl& entry, std::int32_t limit) {
    // A text that does not parse throws here, before the colour changes. Only the upper limit is
    // enforced: an angle of 361 becomes 360, while a negative number passes through unchanged.
    if (StrToInt(entry.Text()) > limit) {
        entry.SetText(std::to_string(limit));
        entry.SetColor(TColor::clRed);
    } else {
        entry.SetColor(TColor::clWindow);
    }
}

// Braced initialisation reads the controls in the order the fields are listed.
TAxisSettings ReadAxis(const TAxisControls& axis) {
    return TAxisSettings{
        .FullStepIndex = axis.FullStep.ItemIndex(),
        .StepModeIndex = axis.StepMode.ItemIndex(),
        .Revolutions = StrToInt(axis.Revolutions.Text()),
        .Angle = StrToInt(axis.Angle.Text()),
        .Acceleration = StrToInt(axis.Acceleration.Text()),
    };
}

} // namespace

void FillLineBuffer(const TConfiguratorControls& controls) {
    ClampEntry(controls.X.Angle, kMaxAngle);
    ClampEntry(controls.X.Acceleration, kMaxAcceleration);
    ClampEntry(controls.Y.Angle, kMaxAngle);
    ClampEntry(controls.Y.Acceleration, kMaxAcceleration);

    const TControllerSettings settings{
        .DriverIndex = controls.Driver.ItemIndex(),
        .HomingIndex = controls.Homing.ItemIndex(),
        .ResolutionIndex = controls.Resolution.ItemIndex(),
        .X = ReadAxis(controls.X),
        .Y = ReadAxis(controls.Y),
    };
    // Must precede BuildConfigImage, which narrows without checking, and Clear, so that a refusal
    // leaves the old lines in place.
    CheckEncodable(settings);

    const auto lines = FormatConfigFile(BuildConfigImage(settings));
    controls.LineBuffer.Clear();
    for (const auto& line : lines) {
        controls.LineBuffer.Add(line);
    }
}

void RunGenerateCommand(const TConfiguratorControls& controls,
                        const std::filesystem::path& fileName) {
    FillLineBuffer(controls);
    controls.LineBuffer.SaveToFile(fileName);
}

} // namespace vardel
