#pragma once

#include "ConfigFile.h"
#include "ConfiguratorControls.h"

#include <filesystem>

namespace vardel {

// The command behind "create EE config file": clamps the angle and acceleration entries to their
// limits (marking a clamped entry red, the others normal), reads all settings, builds the image
// and saves it as config.eep in the working directory (or under another name).
//
// Errors end it at once and are left to the caller: EConvertError for an entry that is not an
// integer, ERangeError for settings the image cannot hold, EFCreateError and EWriteError for the
// file. Clamps and colours made before an error stay; the line buffer is touched only once every
// entry has been read and checked.
void RunGenerateCommand(const TConfiguratorControls& controls,
                        const std::filesystem::path& fileName = kConfigFileName);

// Every step of the command but the save: afterwards the line buffer holds the two lines of the
// file. For a front-end that sends the file elsewhere than to a named file.
void FillLineBuffer(const TConfiguratorControls& controls);

} // namespace vardel
