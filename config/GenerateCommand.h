#pragma once

#include "ConfiguratorControls.h"

namespace vardel {

// The command behind "create EE config file": clamps the angle and acceleration entries to their
// limits (marking a clamped entry red, the others normal), reads all settings, builds the image
// and saves it as config.eep in the working directory.
//
// Errors end it at once and are left to the caller: EConvertError for an entry that is not an
// integer, ERangeError for settings the image cannot hold, EFCreateError and EWriteError for the
// file. Clamps and colours made before an error stay; the line buffer is touched only once every
// entry has been read and checked.
void RunGenerateCommand(const TConfiguratorControls& controls);

} // namespace vardel
