#pragma once

#include "config/SettingTexts.h"

#include <ostream>
#include <string>

namespace vardel::cli {

// The window's settings as given on the command line (the window's initial ones for those not
// given), and where `make` saves the file.
struct TMakeOptions {
    TSettingTexts Settings;
    std::string Output = "config.eep"; // "-" writes to `out`
};

// Runs the window's Generate command on the options: the same checks, clamps, messages and
// all-or-nothing save. A clamped entry is reported on `warnings`. Throws EUsageError for a list
// text that means no entry or several, and the command's own errors for everything it refuses.
void RunMakeCommand(const TMakeOptions& options, std::ostream& out, std::ostream& warnings);

// The same command up to the save: the file's text, for a tool that sends it elsewhere.
std::string MakeConfigFile(const TSettingTexts& settings, std::ostream& warnings);

// A clamped entry as a warning line: "vardel-eep: warning: X-Axis: the angle 400 is above its
// limit 360; 360 is used".
std::string ClampWarning(const TClampedEntry& clamped);

} // namespace vardel::cli
