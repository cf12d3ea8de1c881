#pragma once

#include <ostream>
#include <string>

namespace vardel::cli {

// The entries of one axis as given on the command line; the defaults are the window's.
struct TAxisOptions {
    std::string FullStep = "1.8";
    std::string StepMode = "half step";
    std::string Revolutions = "0";
    std::string Angle = "360";
    std::string Acceleration = "100";
};

struct TMakeOptions {
    std::string Driver = "bipolar    [L298]";
    std::string Homing = "simultaneous";
    std::string Resolution = "16 bit";
    TAxisOptions X;
    TAxisOptions Y;
    std::string Output = "config.eep"; // "-" writes to `out`
};

// Runs the window's Generate command on the options: the same checks, clamps, messages and
// all-or-nothing save. A clamped entry is reported on `warnings`. Throws EUsageError for a list
// text that means no entry or several, and the command's own errors for everything it refuses.
void RunMakeCommand(const TMakeOptions& options, std::ostream& out, std::ostream& warnings);

// The same command up to the save: the file's text, for a tool that sends it elsewhere.
std::string MakeConfigFile(const TMakeOptions& options, std::ostream& warnings);

} // namespace vardel::cli
